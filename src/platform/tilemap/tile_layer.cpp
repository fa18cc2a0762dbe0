/*
 * Stores a sparse grid of tiles in square chunks and turns the cells in view into textured quads.
 * SetTile makes a chunk for its first tile and drops it with its last, keeping the chunk's count
 * and count_ in step; SetPlacements goes through it after checking its blocks. Placements,
 * LocalBounds and BuildQuads read the same chunks_, taking chunk coordinates back out of the map
 * key. BuildQuads also keeps batches_ between calls, one batch a texture, so that the quads of a
 * texture reach the sink together.
 */
#include "platform/tilemap/tile_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/engine/matrix.h"
#include "platform/engine/scene_object.h"

namespace keelson::tilemap {
namespace {

using engine::Vector3;

// Floor division, so negative cells fall in the chunk below.
int32_t ChunkOf(int32_t cell, int32_t size) {
  // With size 16, cells 0 to 15 give 0, -1 and -16 give -1, and -17 gives -2; plain division would
  // put -1 in chunk 0. The 64-bit copy lets the lowest int32 be negated without overflow.
  const int64_t c = cell;
  return static_cast<int32_t>(c >= 0 ? c / size : -((-c - 1) / size) - 1);
}

// A float cell coordinate clamped into int32 range before it is converted.
int32_t CellFloor(float v) {
  // Converting a float outside int32 range is undefined, and 2.0e9 lies inside the limit of
  // 2147483647.
  constexpr float kLimit = 2.0e9f;
  return static_cast<int32_t>(std::floor(std::clamp(v, -kLimit, kLimit)));
}

}  // namespace

TileLayer::TileLayer() : emptyStamp_(NewQuadsStamp()) {}

TileLayer::Chunk* TileLayer::ChunkAt(int32_t cx, int32_t cy) const {
  auto it = chunks_.find(ChunkKey(cx, cy));
  return it == chunks_.end() ? nullptr : it->second.get();
}

void TileLayer::SetTile(int32_t x, int32_t y, std::shared_ptr<const Tile> tile) {
  const int32_t cx = ChunkOf(x, kChunk), cy = ChunkOf(y, kChunk);
  Chunk* chunk = ChunkAt(cx, cy);
  if (!chunk) {
    if (!tile) return;
    chunk = (chunks_[ChunkKey(cx, cy)] = std::make_unique<Chunk>()).get();
  }
  // Cells lie row by row from the chunk's lowest x and y. Were kChunk 16, cell (-1, 3) would be in
  // chunk (-1, 0) at column 15, row 3, index 63.
  auto& cell = chunk->cells[(y - cy * kChunk) * kChunk + (x - cx * kChunk)];
  // 1 when an empty cell is filled, -1 when a filled one is emptied, 0 for a replacement; taken
  // before the move, which leaves tile null.
  const int delta = int(bool(tile)) - int(bool(cell));
  cell = std::move(tile);
  chunk->count += delta;
  count_ += delta;
  // No chunk without tiles stays in the map, so chunks_.size() in BuildQuads counts only chunks
  // that hold some. chunk and cell dangle after this.
  if (chunk->count == 0) chunks_.erase(ChunkKey(cx, cy));
}

std::shared_ptr<const Tile> TileLayer::GetTile(int32_t x, int32_t y) const {
  const int32_t cx = ChunkOf(x, kChunk), cy = ChunkOf(y, kChunk);
  const Chunk* chunk = ChunkAt(cx, cy);
  return chunk ? chunk->cells[(y - cy * kChunk) * kChunk + (x - cx * kChunk)] : nullptr;
}

void TileLayer::ClearAllTiles() {
  chunks_.clear();
  count_ = 0;
}

std::vector<TilePlacement> TileLayer::Placements() const {
  std::vector<TilePlacement> placements;
  placements.reserve(count_);
  for (const auto& [key, chunk] : chunks_) {
    // The key holds cx in its high 32 bits and cy in its low ones; going through uint32_t brings
    // negative values back.
    const int32_t cx = int32_t(uint32_t(key >> 32)), cy = int32_t(uint32_t(key));
    for (int32_t i = 0; i < kChunk * kChunk; ++i)
      if (chunk->cells[i]) placements.push_back({chunk->cells[i], cx * kChunk + i % kChunk, cy * kChunk + i / kChunk});
  }
  return placements;
}

void TileLayer::SetPlacements(std::vector<TilePlacement> placements) {
  // All blocks are checked before any cell is set, so a refused block leaves the layer unchanged.
  // Sums are 64-bit, and the last cell, right - 1, is what must fit: x = 2147483647 with width 1
  // passes. A width or height of 0 passes and fills nothing.
  for (const TilePlacement& p : placements) {
    const int64_t right = int64_t(p.x) + p.width, top = int64_t(p.y) + p.height;
    if (p.width < 0 || p.height < 0 || int64_t(p.width) * p.height > kMaxBlockCells ||
        right - 1 > std::numeric_limits<int32_t>::max() || top - 1 > std::numeric_limits<int32_t>::max())
      throw std::out_of_range("a block of " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                              " cells at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                              ") is past what a layer takes");
  }
  for (const TilePlacement& p : placements)
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x) SetTile(p.x + x, p.y + y, p.tile);
}

engine::Bounds TileLayer::LocalBounds() const {
  if (count_ == 0) return {};
  int32_t xMin = std::numeric_limits<int32_t>::max(), yMin = xMin;
  int32_t xMax = std::numeric_limits<int32_t>::min(), yMax = xMax;
  for (const auto& [key, chunk] : chunks_) {
    const int32_t cx = int32_t(uint32_t(key >> 32)), cy = int32_t(uint32_t(key));
    for (int32_t i = 0; i < kChunk * kChunk; ++i) {
      if (!chunk->cells[i]) continue;
      const int32_t x = cx * kChunk + i % kChunk, y = cy * kChunk + i / kChunk;
      xMin = std::min(xMin, x), xMax = std::max(xMax, x);
      yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
  }
  // The far edge is one cell past the last index: cells 0 to 2 at size 0.5 span 0 to 1.5. Adding
  // 1.0f makes the sum a float, so xMax at the int32 limit cannot overflow.
  return engine::Bounds::FromMinMax({xMin * cellSize.x, yMin * cellSize.y, 0},
                                    {(xMax + 1.0f) * cellSize.x, (yMax + 1.0f) * cellSize.y, 0});
}

void TileLayer::BuildQuads(engine::QuadSink& sink) const {
  // Written as a negation so a NaN cell size is refused as well.
  if (count_ == 0 || !(cellSize.x > 0 && cellSize.y > 0)) {
    batches_.clear();
    return;
  }
  const engine::Transform& t = Owner().GetTransform();
  const Vector3 position = t.Position(), scale = t.LossyScale();
  const engine::Quaternion rotation = t.Rotation();
  const engine::Matrix4x4 world = engine::Matrix4x4::TRS(position, rotation, scale);

  // The cells the camera sees: its box brought into the layer's space, whose own box bounds them.
  int32_t xMin = std::numeric_limits<int32_t>::min(), yMin = xMin;
  int32_t xMax = std::numeric_limits<int32_t>::max(), yMax = xMax;
  // Without a camera box, or with a zero scale that cannot be divided by, the full int32 range
  // stands and no cell is culled.
  if (const auto visible = sink.Visible(); visible && scale.x != 0 && scale.y != 0) {
    const engine::Matrix4x4 toLocal = engine::Matrix4x4::InverseRigid(position, rotation);
    float lx0 = std::numeric_limits<float>::max(), ly0 = lx0, lx1 = -lx0, ly1 = -lx0;
    for (const Vector3 corner : {Vector3{visible->xMin, visible->yMin, position.z},
                                 {visible->xMax, visible->yMin, position.z},
                                 {visible->xMax, visible->yMax, position.z},
                                 {visible->xMin, visible->yMax, position.z}}) {
      const Vector3 p = toLocal.MultiplyPointAffine(corner);
      // In cell units: a local distance of 3 at scale 2 and cell size 0.5 is 3 cells.
      const float x = p.x / scale.x / cellSize.x, y = p.y / scale.y / cellSize.y;
      lx0 = std::min(lx0, x), lx1 = std::max(lx1, x), ly0 = std::min(ly0, y), ly1 = std::max(ly1, y);
    }
    xMin = CellFloor(lx0), xMax = CellFloor(lx1), yMin = CellFloor(ly0), yMax = CellFloor(ly1);
  }

  for (Batch& b : batches_) b.corners.clear();
  auto add = [&](int32_t x, int32_t y, const Tile& tile) {
    const engine::Sprite* sprite = tile.GetSprite().get();
    const engine::Texture& texture = sprite ? sprite->SpriteTexture() : engine::Texture::White();
    auto batch = std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) { return b.texture == &texture; });
    if (batch == batches_.end()) batch = batches_.insert(batches_.end(), Batch{&texture, tile.GetSprite(), {}});
    if (batch->corners.empty()) batch->sprite = tile.GetSprite();
    float u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
    if (sprite) {
      const engine::Rect r = sprite->TextureRect();
      u0 = r.x / texture.Width(), u1 = (r.x + r.width) / texture.Width();
      vTop = r.y / texture.Height(), vBottom = (r.y + r.height) / texture.Height();
    }
    const float left = x * cellSize.x, bottom = y * cellSize.y;
    const float right = left + cellSize.x, top = bottom + cellSize.y;
    const engine::Color color = tile.GetColor();
    batch->corners.push_back({world.MultiplyPointAffine({left, bottom, 0}), {u0, vBottom}, color});
    batch->corners.push_back({world.MultiplyPointAffine({right, bottom, 0}), {u1, vBottom}, color});
    batch->corners.push_back({world.MultiplyPointAffine({right, top, 0}), {u1, vTop}, color});
    batch->corners.push_back({world.MultiplyPointAffine({left, top, 0}), {u0, vTop}, color});
  };
  auto addChunk = [&](int32_t cx, int32_t cy, const Chunk& chunk) {
    // The view's limits in the chunk's own cells. Were kChunk 16, a view from x 20 to 40 would
    // give chunk 1 (left 16) columns 4 to 15.
    const int64_t left = int64_t(cx) * kChunk, bottom = int64_t(cy) * kChunk;
    const int32_t x0 = int32_t(std::max<int64_t>(xMin, left) - left);
    const int32_t x1 = int32_t(std::min<int64_t>(xMax, left + kChunk - 1) - left);
    const int32_t y0 = int32_t(std::max<int64_t>(yMin, bottom) - bottom);
    const int32_t y1 = int32_t(std::min<int64_t>(yMax, bottom + kChunk - 1) - bottom);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (const Tile* tile = chunk.cells[y * kChunk + x].get()) add(cx * kChunk + x, cy * kChunk + y, *tile);
  };
  // Few chunks in view: look them up; else walk those there are.
  const int64_t chunksInView = (int64_t(ChunkOf(xMax, kChunk)) - ChunkOf(xMin, kChunk) + 1) *
                               (int64_t(ChunkOf(yMax, kChunk)) - ChunkOf(yMin, kChunk) + 1);
  // Work follows the smaller count: 4 chunks in view of 100 stored means 4 lookups, while 2 stored
  // under a huge view means walking 2.
  if (chunksInView <= int64_t(chunks_.size())) {
    for (int32_t cy = ChunkOf(yMin, kChunk); cy <= ChunkOf(yMax, kChunk); ++cy)
      for (int32_t cx = ChunkOf(xMin, kChunk); cx <= ChunkOf(xMax, kChunk); ++cx)
        if (const Chunk* chunk = ChunkAt(cx, cy)) addChunk(cx, cy, *chunk);
  } else {
    for (const auto& [key, chunk] : chunks_) addChunk(int32_t(uint32_t(key >> 32)), int32_t(uint32_t(key)), *chunk);
  }
  for (const Batch& b : batches_)
    for (size_t q = 0; q < b.corners.size(); q += 4) {
      const engine::QuadVertex quad[4] = {b.corners[q], b.corners[q + 1], b.corners[q + 2], b.corners[q + 3]};
      sink.AddQuad(*b.texture, quad);
    }
  // A texture no longer drawn is not held on to.
  std::erase_if(batches_, [](const Batch& b) { return b.corners.empty(); });
}

}  // namespace keelson::tilemap
