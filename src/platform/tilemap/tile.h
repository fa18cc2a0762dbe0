#pragma once
// A tile: what a cell of a tile layer shows, a sprite (a white square when none) tinted by a colour.
// One tile may fill many cells; a change to it shows in all of them. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace keelson::tilemap {

class Tile {
 public:
  const std::shared_ptr<const engine::Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<const engine::Sprite> sprite);
  engine::Color GetColor() const { return color_; }
  void SetColor(engine::Color color);

  // Changes whenever any tile changes, so a layer can tell that what it drew is stale.
  static uint64_t Changes();

 private:
  std::shared_ptr<const engine::Sprite> sprite_;
  engine::Color color_{1, 1, 1, 1};
};

}  // namespace keelson::tilemap
