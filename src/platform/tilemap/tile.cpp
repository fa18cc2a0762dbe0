/*
 * Stores a tile's sprite and colour, bumping one counter shared by all tiles even when the value
 * is unchanged.
 */
#include "platform/tilemap/tile.h"

namespace keelson::tilemap {
namespace {
uint64_t changes = 0;
}

void Tile::SetSprite(std::shared_ptr<const engine::Sprite> sprite) {
  sprite_ = std::move(sprite);
  ++changes;
}

void Tile::SetColor(engine::Color color) {
  color_ = color;
  ++changes;
}

uint64_t Tile::Changes() { return changes; }

}  // namespace keelson::tilemap
