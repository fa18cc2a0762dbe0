#pragma once
// A tile layer: a grid of cells in its object's xy plane, each empty or showing a tile. Cell (x, y)
// covers [x, x + 1) × [y, y + 1) cell sizes of the object's space; z is always 0. Cells are kept in
// square chunks, so a layer may be sparse and reach negative cells. A camera's frame builds only the
// cells it sees (QuadSink::Visible), grouped by texture: a layer whose tiles share one atlas is one
// draw. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/bounds.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/renderer.h"
#include "platform/tilemap/tile.h"

namespace keelson::tilemap {

// A block of cells filled with one tile, as scene descriptions give them.
struct TilePlacement {
  std::shared_ptr<const Tile> tile;
  int32_t x = 0, y = 0, width = 1, height = 1;
};

class TileLayer : public engine::Renderer {
 public:
  engine::Vector2 cellSize{1, 1};
  static constexpr auto kFields =
      engine::Fields(engine::Field("cellSize", &TileLayer::cellSize, "A cell's width and height in the object's units"),
                     engine::Field("sortingOrder", &TileLayer::SortingOrder, &TileLayer::SetSortingOrder,
                                   "The order within the sorting layer, lowest drawn first"));

  // Null clears the cell.
  void SetTile(int32_t x, int32_t y, std::shared_ptr<const Tile> tile);
  // The cell's tile; null when it is empty.
  std::shared_ptr<const Tile> GetTile(int32_t x, int32_t y) const;
  void ClearAllTiles();
  // Every filled cell as a block of one; filling adds to what the layer holds. A block of more than
  // kMaxBlockCells cells, or past the int32 cells, is refused with std::out_of_range.
  std::vector<TilePlacement> Placements() const;
  void SetPlacements(std::vector<TilePlacement> placements);
  static constexpr int64_t kMaxBlockCells = 1 << 24;
  size_t TileCount() const { return count_; }
  // The box around the filled cells in the object's space; a zero box at the origin when none.
  engine::Bounds LocalBounds() const;

  TileLayer();
  void BuildQuads(engine::QuadSink& sink) const override;
  // What a camera sees of a layer changes as it moves, so only an empty layer can tell that nothing did.
  uint64_t QuadsStamp() const override { return count_ == 0 ? emptyStamp_ : 0; }

 private:
  static constexpr int32_t kChunk = 16;
  struct Chunk {
    std::shared_ptr<const Tile> cells[kChunk * kChunk];
    int32_t count = 0;
  };
  static uint64_t ChunkKey(int32_t cx, int32_t cy) { return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy); }
  Chunk* ChunkAt(int32_t cx, int32_t cy) const;

  std::unordered_map<uint64_t, std::unique_ptr<Chunk>> chunks_;
  size_t count_ = 0;
  uint64_t emptyStamp_;
  // Cells of one texture, gathered before they are handed over, reused each build. A sprite of the
  // texture is held until the next build, so the texture a camera batched lives until it is drawn even
  // if the cells are emptied in between.
  struct Batch {
    const engine::Texture* texture;
    std::shared_ptr<const engine::Sprite> sprite;  // null for white squares
    std::vector<engine::QuadVertex> corners;
  };
  mutable std::vector<Batch> batches_;
};

}  // namespace keelson::tilemap
