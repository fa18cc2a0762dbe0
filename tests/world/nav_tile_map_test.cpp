// NavTileMap painting a tile layer: the block InitData fills and the engine's random draws it takes, in
// their order; SetTileData's base tile; Clear; and NavManager's path object when there is no mesh.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "support/engine_fixture.h"
#include "world/nav/nav_manager.h"
#include "world/nav/nav_tile_map.h"

namespace keelson::testing {
namespace {

using engine::Random;
using tilemap::Tile;
using tilemap::TileLayer;

// One white texel, one unit wide. The tests compare the sprite by pointer, so its picture does not
// matter.
class SolidSprite final : public engine::Sprite {
 public:
  const engine::Texture& SpriteTexture() const override { return engine::Texture::White(); }
  engine::Rect TextureRect() const override { return {0, 0, 1, 1}; }
  engine::Vector2 Pivot() const override { return {0.5f, 0.5f}; }
  float PixelsPerUnit() const override { return 1; }
};

class NavTileMapTest : public EngineTest {
 protected:
  // sprite_ is already set here: default member initializers run before the constructor's body.
  NavTileMapTest() {
    auto& object = engine::SceneObject::Create("map");
    layer_ = &object.AddComponent<TileLayer>();
    map_ = &object.AddComponent<NavTileMap>();
    map_->tilemap = engine::HandleOf(*layer_);
    map_->baseTile = std::make_shared<Tile>();
    map_->baseTile->SetSprite(sprite_);
  }
  std::shared_ptr<const engine::Sprite> sprite_ = std::make_shared<SolidSprite>();
  TileLayer* layer_;
  NavTileMap* map_;
};

TEST_F(NavTileMapTest, InitDataFillsHeightAlongXAndWidthAlongYWithSixTints) {
  Random::InitState(11);
  map_->InitData(3, 2);
  // The same draws in the same order: 6 × (r, g, b), then one index per cell, x outer, y inner.
  Random::InitState(11);
  ASSERT_EQ(map_->arrTiles.size(), 6u);
  for (const auto& tile : map_->arrTiles) {
    // Separate declarators run left to right, which fixes the order r, g, b.
    const float r = Random::Value(), g = Random::Value(), b = Random::Value();
    EXPECT_EQ(tile->GetColor(), (engine::Color{r, g, b, 1}));
    EXPECT_EQ(tile->GetSprite(), sprite_);
  }
  // Range(0, 6) gives 0 to 5, an index into the six tiles. One draw more or fewer in InitData
  // would put the two sequences out of step.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(layer_->GetTile(x, y), map_->arrTiles[size_t(Random::Range(0, 6))]) << x << ", " << y;
  EXPECT_EQ(layer_->TileCount(), 6u);
  // Height 2 covers x 0 to 1 and width 3 covers y 0 to 2; with the axes swapped (2, 0) would be
  // painted.
  EXPECT_EQ(layer_->GetTile(2, 0), nullptr);
  EXPECT_EQ(layer_->GetTile(0, 3), nullptr);
  std::set<std::pair<float, float>> tints;
  for (const auto& tile : map_->arrTiles) tints.insert({tile->GetColor().r, tile->GetColor().g});
  EXPECT_EQ(tints.size(), 6u) << "six different tints";
}

TEST_F(NavTileMapTest, EmptyBlocksStillMakeSixTiles) {
  const struct {
    int width, height;
  } cases[] = {{0, 4}, {4, 0}, {-3, 2}};
  // The calls share one map, so six after each of them also means that InitData replaces the tiles
  // instead of adding to them. A negative side counts as empty.
  for (const auto& c : cases) {
    map_->InitData(c.width, c.height);
    EXPECT_EQ(map_->arrTiles.size(), 6u) << c.width << " x " << c.height;
    EXPECT_EQ(layer_->TileCount(), 0u) << c.width << " x " << c.height;
  }
}

TEST_F(NavTileMapTest, SetTileDataOverwritesWithTheBaseTileAndClearEmpties) {
  // x runs 0 to 5 and y 0 to 7, 48 cells, with (5, 7) the far corner.
  map_->InitData(8, 6);
  const auto tinted = layer_->GetTile(5, 7);
  ASSERT_NE(tinted, nullptr);
  map_->SetTileData(5, 7);
  EXPECT_EQ(layer_->GetTile(5, 7), map_->baseTile);
  EXPECT_EQ(layer_->TileCount(), 48u);
  // Outside the block and with a negative x, yet a valid cell: 48 + 1 = 49.
  map_->SetTileData(-2, 40);
  EXPECT_EQ(layer_->TileCount(), 49u) << "painting adds";
  map_->InitData(1, 1);
  EXPECT_EQ(layer_->GetTile(5, 7), map_->baseTile) << "a second InitData keeps cells outside its block";
  map_->Clear();
  EXPECT_EQ(layer_->TileCount(), 0u);
}

TEST_F(NavTileMapTest, PaintingWithoutALayerOrABaseTileSaysWhatIsMissing) {
  map_->baseTile = nullptr;
  // The inner try checks the message and rethrows, so that EXPECT_THROW can check the type.
  EXPECT_THROW(
      {
        try {
          map_->InitData(1, 1);
        } catch (const std::logic_error& e) {
          EXPECT_STREQ(e.what(), "NavTileMap on 'map' has no base tile (baseTile)");
          throw;
        }
      },
      std::logic_error);
  // The base tile is still null, so both are missing here and only the exception's type is
  // checked.
  map_->tilemap = {};
  EXPECT_THROW(map_->SetTileData(0, 0), std::logic_error);
}

TEST_F(NavTileMapTest, GetPathWithoutNavigationIsANewInvalidPath) {
  const auto a = NavManager::GetPath({0, 0, 0}, {1, 1, 0});
  // a is still held, so b cannot reuse its address and differing pointers do mean two paths.
  const auto b = NavManager::GetPath({0, 0, 0}, {1, 1, 0});
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b) << "a new path each call";
  EXPECT_EQ(a->status, navigation::NavPathStatus::Invalid);
  EXPECT_TRUE(a->corners.empty());
}

}  // namespace
}  // namespace keelson::testing
