#pragma once
// The walkable area as scene descriptions name it.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::navigation {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::navigation
