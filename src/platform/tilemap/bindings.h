#pragma once
namespace keelson::js {
class TypeRegistry;
}

namespace keelson::tilemap {

// Tilemap.Tile, Tilemap.TileLayer and Tilemap.TileMapGroup.
void RegisterTilemapTypes(js::TypeRegistry& registry);

}  // namespace keelson::tilemap
