#pragma once
// ExportMapPng: a tile map's preview picture, cellPixel pixels a map cell, drawn by a copy of the
// scene's first active camera aimed at the map's centre into an off-screen target, and read back. An authoring aid
// (keelson author export-map runs it), never the game's. The copy and its target are gone when the
// call returns, also when it fails; the scene's own cameras are not touched. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/image.h"
#include "platform/engine/render_texture.h"
#include "platform/tilemap/tile_layer.h"
#include "platform/tilemap/tile_map_group.h"

namespace keelson::world {

class ExportMapPng : public engine::Component {
 public:
  engine::Handle<tilemap::TileLayer> m_tilemap;
  float cellPixel = 3;
  static constexpr int kMaxSide = 16384;  // pixels, each side

  static constexpr auto kFields = engine::Fields(
      engine::Field("m_tilemap", &ExportMapPng::m_tilemap, "A tile map kept with the component"),
      engine::Field("cellPixel", &ExportMapPng::cellPixel, "Pixels a map cell in the picture"));

  // Draws the frame in which the cameras draw (the copy into `target`) and reads `target`'s pixels,
  // RGBA rows top to bottom.
  using DrawAndRead = std::function<std::vector<uint8_t>(const engine::RenderTexture& target)>;

  // The tile map's cells, with those of the group's layers when a group is given (each box as it
  // stands in its own layer's space), width = cellPixel / cell width × the map's width (and the height
  // alike), truncated. Throws std::invalid_argument for a cellPixel or cell width of 0 or less, a
  // picture under a pixel or over kMaxSide a side, and std::runtime_error when the scene has no camera;
  // what `draw` throws passes through.
  engine::Image CreateTilemapGroupPreviewTexture(const tilemap::TileLayer& tilemap,
                                                 const tilemap::TileMapGroup* group,
                                                 const DrawAndRead& draw) const;
};

}  // namespace keelson::world
