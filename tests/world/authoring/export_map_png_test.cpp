// A tile map's preview drawn by a copy of the scene's camera into its own target, headless.
#include "world/authoring/export_map_png.h"

#include <gtest/gtest.h>

#include "platform/engine/find.h"
#include "platform/render/render_fixture.h"

namespace keelson::world {
namespace {

// The exporter sets up a camera copy and a target but leaves drawing and reading back to a
// callback. The fixture supplies that callback from its own renderer.
class ExportMapPngTest : public testing::RenderTest {
 protected:
  ExportMapPngTest() {
    camera_ = &AddCamera();
    auto& object = engine::SceneObject::Create("map");
    object.GetTransform().SetPosition({5, 5, 0});
    layer_ = &object.AddComponent<tilemap::TileLayer>();
    // Two tile objects are shared by all 50 cells. The single red one marks the top-left corner,
    // so a flipped or mirrored picture would show.
    auto sea = std::make_shared<tilemap::Tile>(), corner = std::make_shared<tilemap::Tile>();
    sea->SetColor({0, 0, 1, 1});
    corner->SetColor({1, 0, 0, 1});
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 10; ++x) layer_->SetTile(x, y, x == 0 && y == 4 ? corner : sea);
    exporter_ = &engine::SceneObject::Create("exporter").AddComponent<ExportMapPng>();
  }
  // The exporter calls this while its camera copy is in the scene: one frame lets that camera draw
  // into the target, and the pixels are then read from it.
  ExportMapPng::DrawAndRead Reader() {
    return [this](const engine::RenderTexture& target) {
      Frames(1);
      return graphics_->Renderer().ReadPixels(target);
    };
  }
  static bool CopyRemains() {
    bool found = false;
    // Returning false stops the walk. It has to stop at the match, because the next object would
    // set found back to false.
    engine::ForEachActiveObject([&](engine::SceneObject& o) { return !(found = o.Name() == "ExportMapPng camera"); });
    return found;
  }
  engine::Camera* camera_;
  tilemap::TileLayer* layer_;
  ExportMapPng* exporter_;
};

TEST_F(ExportMapPngTest, TenByFiveCellsAtThreePixelsMakeAThirtyByFifteenPictureWithTheTopLeftTileTopLeft) {
  const engine::Image picture = exporter_->CreateTilemapGroupPreviewTexture(*layer_, nullptr, Reader());
  ASSERT_EQ(picture.width, 30);
  ASSERT_EQ(picture.height, 15);
  // Colours are packed with red in the highest byte and alpha in the lowest, so opaque red is
  // ff0000ff and opaque blue 0000ffff.
  EXPECT_EQ(PixelAt(picture.rgba, 1, 1, 30), 0xff0000ffu);    // the corner tile, cell (0, 4)
  EXPECT_EQ(PixelAt(picture.rgba, 4, 1, 30), 0x0000ffffu);    // its neighbour
  EXPECT_EQ(PixelAt(picture.rgba, 28, 13, 30), 0x0000ffffu);  // the far corner
  EXPECT_FALSE(CopyRemains());
  // The scene's own camera must not keep a target, or it would go on drawing there instead of to
  // the screen.
  EXPECT_EQ(camera_->targetTexture, nullptr);
  const std::filesystem::path golden = std::filesystem::path(KEELSON_GOLDEN_DIR) / "export_map.png";
  if (std::getenv("KEELSON_UPDATE_GOLDEN")) render::WritePng(golden, 30, 15, picture.rgba);
  const render::Image expected = render::ReadPng(golden);
  // Every byte has to match. When the variable above is set, the stored picture has just been
  // written from this one.
  EXPECT_EQ(expected.rgba, picture.rgba);
}

TEST_F(ExportMapPngTest, BadSizesAndAMissingCameraAreRefusedAndAFailedDrawLeavesNothingBehind) {
  struct Case {
    float cellPixel, cellWidth;
    std::string error;
  };
  // The picture's size is cells times cell size times pixels: 10 x 5 cells at 2000 make 20000 x
  // 10000, over the 16384 limit. At 0.05 the sides come to 0.5 and 0.25, which both end as 0.
  for (const Case& c : {Case{0, 1, "ExportMapPng: cellPixel is above 0, not 0"},
                        Case{-3, 1, "ExportMapPng: cellPixel is above 0, not -3"},
                        Case{3, 0, "ExportMapPng: the tile map's cell width is above 0, not 0"},
                        Case{2000, 1, "the picture would be 20000 x 10000 pixels; each side is 1 to 16384"},
                        Case{0.05f, 1, "the picture would be 0 x 0 pixels"}}) {
    exporter_->cellPixel = c.cellPixel;
    layer_->cellSize = {c.cellWidth, 1};
    try {
      exporter_->CreateTilemapGroupPreviewTexture(*layer_, nullptr, Reader());
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // Valid sizes again, so the failures below come from the draw and the missing camera, not from
  // the size checks.
  exporter_->cellPixel = 3;
  layer_->cellSize = {1, 1};
  // The count is taken before the call, so the test holds even if other targets are alive.
  const int64_t targets = engine::RenderTexture::Live();
  const auto failing = [](const engine::RenderTexture&) -> std::vector<uint8_t> {
    throw std::runtime_error("the read-back failed");
  };
  EXPECT_THROW(exporter_->CreateTilemapGroupPreviewTexture(*layer_, nullptr, failing), std::runtime_error);
  EXPECT_FALSE(CopyRemains());
  EXPECT_EQ(engine::RenderTexture::Live(), targets);
  EXPECT_EQ(camera_->targetTexture, nullptr);
  // Done last because camera_ is not usable afterwards.
  camera_->Owner().DestroyImmediate();
  try {
    exporter_->CreateTilemapGroupPreviewTexture(*layer_, nullptr, Reader());
    ADD_FAILURE() << "no error without a camera";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ExportMapPng: the scene has no camera to copy");
  }
}

}  // namespace
}  // namespace keelson::world
