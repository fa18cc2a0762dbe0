#pragma once
// The tile layer and the tile map group as scene descriptions name them.
namespace keelson::assets {
class ComponentRegistry;
}

namespace keelson::tilemap {

void RegisterSceneComponents(assets::ComponentRegistry& registry);

}  // namespace keelson::tilemap
