#pragma once
// Paints a tile layer of the scene: a block of randomly tinted copies of one base tile (InitData),
// single cells of the base tile (SetTileData), or nothing (Clear). The fields from yMin to offsetY
// are carried for the authoring tools; nothing here reads them. Painting adds to what the layer
// holds; only Clear removes tiles. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/tilemap/tile.h"
#include "platform/tilemap/tile_layer.h"

class NavTileMap : public keelson::engine::Component {
 public:
  struct Range {
    int32_t yMin = 0, yMax = 0, xMin = 0, xMax = 0;
  };

  keelson::engine::Handle<keelson::tilemap::TileLayer> tilemap;
  std::shared_ptr<keelson::tilemap::Tile> baseTile;
  int32_t yMin = 0, yMax = 0, xMin = 0, xMax = 0;
  std::vector<Range> genRange;
  std::vector<Range> fullRange;
  Range bound;
  int32_t checkBrushID = 9;
  int32_t checkBrushID2 = 9;
  int32_t offsetX = -186;
  int32_t offsetY = 0;
  std::vector<std::shared_ptr<keelson::tilemap::Tile>> arrTiles;

  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("tilemap", &NavTileMap::tilemap, "The tile layer painted"),
      keelson::engine::Field("baseTile", &NavTileMap::baseTile, "The tile whose sprite all painting uses"),
      keelson::engine::Field("yMin", &NavTileMap::yMin, "Authoring bound"),
      keelson::engine::Field("yMax", &NavTileMap::yMax, "Authoring bound"),
      keelson::engine::Field("xMin", &NavTileMap::xMin, "Authoring bound"),
      keelson::engine::Field("xMax", &NavTileMap::xMax, "Authoring bound"),
      keelson::engine::Field("genRange", &NavTileMap::genRange, "Authoring ranges"),
      keelson::engine::Field("fullRange", &NavTileMap::fullRange, "Authoring ranges"),
      keelson::engine::Field("bound", &NavTileMap::bound, "Authoring bound"),
      keelson::engine::Field("checkBrushID", &NavTileMap::checkBrushID, "Authoring brush number"),
      keelson::engine::Field("checkBrushID2", &NavTileMap::checkBrushID2, "Second authoring brush number"),
      keelson::engine::Field("offsetX", &NavTileMap::offsetX, "Authoring cell offset in x"),
      keelson::engine::Field("offsetY", &NavTileMap::offsetY, "Authoring cell offset in y"),
      keelson::engine::Field("arrTiles", &NavTileMap::arrTiles, "The six tinted tiles InitData made"));

  // Six new tiles of the base tile's sprite in random tints, then cells (x, y) for x below height and
  // y below width, each one of the six at random. Without a layer or a base tile, throws
  // std::logic_error naming what is missing.
  void InitData(int32_t width, int32_t height);
  // The cell (x, y) shows the base tile.
  void SetTileData(int32_t x, int32_t y);
  // Every tile leaves the layer.
  void Clear();

 private:
  keelson::tilemap::TileLayer& Layer() const;
};
