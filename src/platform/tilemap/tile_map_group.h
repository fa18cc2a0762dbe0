#pragma once
// A tile map group: the tile layers on the children of its object (direct children, in order), as one
// map, for code that wants their cells together.
#include <vector>

#include "platform/engine/bounds.h"
#include "platform/engine/component.h"
#include "platform/tilemap/tile_layer.h"

namespace keelson::tilemap {

class TileMapGroup : public engine::Component {
 public:
  std::vector<TileLayer*> Layers() const;
  // The box around every layer's filled cells, each layer's box taken in its own object's space.
  engine::Bounds LocalBounds() const;
};

}  // namespace keelson::tilemap
