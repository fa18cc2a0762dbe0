/*
 * Fills cells of a tile layer with tinted copies of a base tile or with the base tile itself. All
 * painting and clearing goes through Layer, which throws when the handle yields no layer.
 */
#include "world/nav/nav_tile_map.h"

#include <stdexcept>

#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"

using keelson::engine::Random;
using keelson::tilemap::Tile;

keelson::tilemap::TileLayer& NavTileMap::Layer() const {
  auto* layer = tilemap.Get();
  if (!layer) throw std::logic_error("NavTileMap on '" + Owner().Name() + "' has no tile layer (tilemap)");
  return *layer;
}

void NavTileMap::InitData(int32_t width, int32_t height) {
  keelson::tilemap::TileLayer& layer = Layer();
  // Both checks come before arrTiles is replaced, so a throw here keeps the earlier tiles.
  if (!baseTile) throw std::logic_error("NavTileMap on '" + Owner().Name() + "' has no base tile (baseTile)");
  arrTiles.assign(6, nullptr);
  for (auto& slot : arrTiles) {
    slot = std::make_shared<Tile>();
    slot->SetSprite(baseTile->GetSprite());
    // Drawn one by one, in this order.
    const float r = Random::Value();
    const float g = Random::Value();
    const float b = Random::Value();
    slot->SetColor({r, g, b, 1});
  }
  // The first cell coordinate runs to height, the second to width: InitData(3, 2) paints x 0 to 1
  // and y 0 to 2. The 6 must match the size of arrTiles.
  for (int32_t x = 0; x < height; ++x)
    for (int32_t y = 0; y < width; ++y) layer.SetTile(x, y, arrTiles[size_t(Random::Range(0, 6))]);
}

void NavTileMap::SetTileData(int32_t x, int32_t y) { Layer().SetTile(x, y, baseTile); }

void NavTileMap::Clear() { Layer().ClearAllTiles(); }
