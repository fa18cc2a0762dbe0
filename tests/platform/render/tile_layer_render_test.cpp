// Tile layers on llvmpipe: one draw per atlas however many cells, only the cells a camera sees built
// as it scrolls, cells set and cleared, and a small tinted map against a golden picture.
#include <gtest/gtest.h>

#include "platform/engine/render_pipeline.h"
#include "platform/tilemap/tile_layer.h"
#include "render_fixture.h"

namespace keelson::testing {
namespace {

using tilemap::Tile;
using tilemap::TileLayer;

class TileLayerPictures : public RenderTest {
 protected:
  std::shared_ptr<Tile> MakeTile(std::shared_ptr<const engine::Texture> texture, engine::Color color = {1, 1, 1, 1}) {
    auto tile = std::make_shared<Tile>();
    tile->SetSprite(std::make_shared<WholeSprite>(std::move(texture)));
    tile->SetColor(color);
    return tile;
  }
  // A layer whose cell (0, 0) has its lower left corner at (x, y) of the world.
  TileLayer& AddLayer(float x, float y, float cell) {
    auto& object = engine::SceneObject::Create("tiles");
    object.GetTransform().SetPosition({x, y, 0});
    auto& layer = object.AddComponent<TileLayer>();
    layer.cellSize = {cell, cell};
    return layer;
  }
  std::shared_ptr<ImageTexture> sea_ = ImageTexture::Solid(4, 0x2060c0ff);
  std::shared_ptr<ImageTexture> sand_ = ImageTexture::Solid(4, 0xe0c080ff);
};

TEST_F(TileLayerPictures, ALargeLayerIsOneDrawPerAtlasOfTheVisibleCellsOnly) {
  engine::Camera& camera = AddCamera();
  // 256 × 256 cells of 0.08: the screen, 0.64 across, shows 8 × 8 of them.
  TileLayer& layer = AddLayer(-0.30f, -0.30f, 0.08f);
  auto sea = MakeTile(sea_);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) layer.SetTile(x, y, sea);
  Frames(1);
  EXPECT_EQ(graphics_->Renderer().LastFrame().draws, 1);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 64);

  // Scrolled off the cell grid, it shows parts of a ninth row and column.
  camera.Owner().GetTransform().SetPosition({5.04f, 3.04f, -10});
  Frames(1);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 81);

  // Sand on every other cell: two atlases, two draws, not one per cell.
  auto sand = MakeTile(sand_);
  for (int y = 0; y < 256; ++y)
    for (int x = y % 2; x < 256; x += 2) layer.SetTile(x, y, sand);
  Frames(1);
  EXPECT_EQ(graphics_->Renderer().LastFrame().draws, 2);
  EXPECT_EQ(graphics_->Renderer().LastFrame().quads, 81);
}

TEST_F(TileLayerPictures, CellsSetClearedAndBounded) {
  TileLayer& layer = AddLayer(0, 0, 0.5f);
  auto sea = MakeTile(sea_);
  const struct {
    int x, y;
    bool set;
    size_t count;
    engine::Vector3 min, max;
  } steps[] = {
      {2, 3, true, 1, {1, 1.5f, 0}, {1.5f, 2, 0}},
      {-1, -20, true, 2, {-0.5f, -10, 0}, {1.5f, 2, 0}},
      {2, 3, false, 1, {-0.5f, -10, 0}, {0, -9.5f, 0}},
      {-1, -20, false, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& s : steps) {
    layer.SetTile(s.x, s.y, s.set ? sea : nullptr);
    EXPECT_EQ(layer.TileCount(), s.count);
    EXPECT_EQ(layer.LocalBounds().Min(), s.min) << s.x << ", " << s.y;
    EXPECT_EQ(layer.LocalBounds().Max(), s.max) << s.x << ", " << s.y;
  }
  EXPECT_EQ(layer.GetTile(2, 3), nullptr);
  layer.SetTile(7, 7, sea);
  layer.ClearAllTiles();
  EXPECT_EQ(layer.TileCount(), 0u);
  EXPECT_THROW(layer.SetPlacements({{sea, 0, 0, 1 << 13, 1 << 13}}), std::out_of_range);
  EXPECT_EQ(layer.TileCount(), 0u) << "a refused block paints nothing";
}

// Between the batching of the transparent renderers and their draw, empties the layer.
class LayerClear final : public engine::RenderFeature, public engine::RenderPass {
 public:
  LayerClear(TileLayer& layer, const int& gone)
      : engine::RenderPass(engine::RenderPassEvent::BeforeRenderingTransparents), layer_(layer), gone_(gone) {}
  void AddRenderPasses(engine::PassQueue& queue, const engine::CameraRendering&) override {
    queue.EnqueuePass(*this);
  }
  void Execute(engine::RenderContext&, const engine::CameraRendering&) override {
    layer_.ClearAllTiles();
    goneAtClear = gone_;
  }
  int goneAtClear = -1;

 private:
  TileLayer& layer_;
  const int& gone_;
};

TEST_F(TileLayerPictures, TheTexturesOfCellsEmptiedBeforeTheDrawLiveUntilItIsDrawn) {
  AddCamera();
  TileLayer& layer = AddLayer(-0.32f, -0.32f, 0.16f);
  int gone = 0;
  layer.SetTile(1, 1, MakeTile(std::make_shared<CountedTexture>(gone)));
  auto clear = std::make_shared<LayerClear>(layer, gone);
  engine::RenderFeatures::Add(clear);
  Frames(1);
  engine::RenderFeatures::Remove(*clear);
  EXPECT_EQ(clear->goneAtClear, 0) << "the batched texture was freed before its draw";
  Frames(1);
  EXPECT_EQ(gone, 1) << "let go once the layer is built again";
  engine_.reset();
}

TEST_F(TileLayerPictures, ASmallTintedMap) {
  AddCamera();
  TileLayer& layer = AddLayer(-0.32f, -0.32f, 0.16f);
  auto sea = MakeTile(sea_), sand = MakeTile(sand_), shallows = MakeTile(sea_, {0.6f, 1, 0.8f, 1});
  const char* rows[] = {"~~..", "~s..", "ss~~", "~~~~"};  // top row first
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      const char c = rows[row][x];
      layer.SetTile(x, 3 - row, c == '~' ? sea : c == 's' ? shallows : sand);
    }
  layer.SetTile(3, 3, nullptr);  // the background shows through an empty cell
  ExpectGolden("tile_map", Draw());
}

}  // namespace
}  // namespace keelson::testing
