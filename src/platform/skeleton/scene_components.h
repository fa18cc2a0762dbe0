#pragma once
// The skeleton layer's components as scene descriptions name them.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::skeleton {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::skeleton
