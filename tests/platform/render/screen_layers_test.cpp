// The engine's screen layers drawn by the renderer over the cameras, read back from llvmpipe: their
// places order them whatever order they were added in, and a layer that fails stops no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/render/render_fixture.h"
#include "platform/render/screen_pass.h"
#include "platform/render/text_layout.h"

namespace keelson::render {
namespace {

using engine::DrawCommand;
using engine::LayerFrame;
using engine::ScreenLayerPlace;

// A quad of one colour over the left `part` of the screen's top half (1: all of it), in units of two
// pixels.
class SolidLayer final : public engine::ScreenLayer {
 public:
  SolidLayer(ScreenLayerPlace place, uint32_t rgba, float part) : place_(std::move(place)), part_(part) {
    texture_ = testing::ImageTexture::Solid(2, rgba);
  }
  ScreenLayerPlace Place() const override { return place_; }
  LayerFrame Frame(engine::ScreenSize screen, engine::TextMeasure&) override {
    if (fail) throw std::runtime_error("the layer broke");
    const float w = screen.width / 2.0f * part_, h = screen.height / 4.0f;
    DrawCommand quad;
    quad.texture = texture_;
    quad.uv = {0, 0, 2, 2};
    quad.corners[0] = {0, 0}, quad.corners[1] = {w, 0}, quad.corners[2] = {w, h}, quad.corners[3] = {0, h};
    quad.color = {1, 1, 1, 1};
    list_.Clear();
    list_.Add(quad);
    return {&list_, 2};
  }
  void DrawFailed(const std::exception& e) override { failures.push_back(e.what()); }

  bool fail = false;
  std::vector<std::string> failures;

 private:
  ScreenLayerPlace place_;
  float part_;
  std::shared_ptr<testing::ImageTexture> texture_;
  engine::DrawList list_;
};

class ScreenLayers : public testing::RenderTest {
 protected:
  ScreenLayers() { AddCamera(); }
  SolidLayer& Add(ScreenLayerPlace place, uint32_t rgba, float part) {
    return engine_->AddScreenLayer(std::make_unique<SolidLayer>(std::move(place), rgba, part));
  }
  static uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
};

constexpr uint32_t kRed = 0xff0000ffu, kBlue = 0x0000ffffu;

// A red layer over the top half and a blue one over its left half: where the blue is under the red,
// the red covers it.
TEST_F(ScreenLayers, ThePlacesOrderTheLayersWhicheverIsAddedFirst) {
  struct Case {
    const char* name;
    ScreenLayerPlace red, blue;
    bool blueFirst;  // added first
    bool blueOnTop;
  };
  const Case cases[] = {
      {"the higher slot on top, added last", {"red", 1}, {"blue", 2}, true, true},
      {"the higher slot on top, added first", {"red", 1}, {"blue", 2}, false, true},
      {"a lower slot under, added last", {"red", 3}, {"blue", 2}, false, false},
      {"a lower slot under, added first", {"red", 3}, {"blue", 2}, true, false},
      {"one slot: by name", {"a red", 5}, {"b blue", 5}, false, true},
      {"one slot: by name, added the other way", {"a red", 5}, {"b blue", 5}, true, true},
      {"one place: in the order added", {"one", 5}, {"one", 5}, true, false},
      {"one place: in the order added, the other way", {"one", 5}, {"one", 5}, false, true},
  };
  for (const Case& c : cases) {
    engine_.reset();  // a fresh engine each case: layers live as long as theirs
    engine_ = std::make_unique<engine::Engine>();
    graphics_->Install(*engine_);
    AddCamera();
    if (c.blueFirst) {
      Add(c.blue, kBlue, 0.5f);
      Add(c.red, kRed, 1);
    } else {
      Add(c.red, kRed, 1);
      Add(c.blue, kBlue, 0.5f);
    }
    const auto pixels = Draw();
    EXPECT_EQ(PixelAt(pixels, 8, 8), c.blueOnTop ? kBlue : kRed) << c.name;
    EXPECT_EQ(PixelAt(pixels, 56, 8), kRed) << c.name;         // the red alone
    EXPECT_EQ(PixelAt(pixels, 8, 56), 0x000000ffu) << c.name;  // below both: the camera's black
  }
}

TEST_F(ScreenLayers, AFailingLayerIsToldEachFrameAndTheOthersStillDraw) {
  SolidLayer& red = Add({"red", 1}, kRed, 1);
  SolidLayer& blue = Add({"blue", 2}, kBlue, 0.5f);
  blue.fail = true;
  auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 8, 8), kRed);
  Draw();
  EXPECT_EQ(blue.failures, (std::vector<std::string>{"the layer broke", "the layer broke"}));
  EXPECT_TRUE(red.failures.empty());
  blue.fail = false;
  pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 8, 8), kBlue);
}

// In the list's units at the layer's scale, from the layout that draws it: measured, then drawn, the
// text is laid out once.
TEST(ScreenPassMeasure, GivesTheDrawnLayoutInTheListsUnits) {
  DrawCommand text;
  text.kind = DrawCommand::Kind::Text;
  text.text = "MM\nM";
  text.fontSize = 12;
  ScreenPass pass("test");
  const engine::TextExtent extent = pass.Measure(text, 2);
  TextStyle style;
  style.pixelSize = 24;
  const TextLayout layout = LayOutText(*Font::BuiltIn(), text.text, style);
  EXPECT_EQ(extent.width, layout.width / 2);
  EXPECT_EQ(extent.height, layout.height / 2);
  EXPECT_EQ(layout.lines, 2);
  engine::DrawList list;
  list.Add(text);
  engine::CommandBuffer commands;
  pass.Record(list, 2, 64, 64, commands);
  EXPECT_EQ(pass.CachedLayouts(), 1u);
  EXPECT_EQ(pass.Draws(), 1u);
}

// The quads of `list`'s only draw, recorded for a screen of `width` x `height`.
std::vector<engine::QuadVertex> RecordedQuads(const engine::DrawList& list, int width, int height) {
  ScreenPass pass("test");
  engine::CommandBuffer commands;
  pass.Record(list, 1, width, height, commands);
  if (commands.Commands().size() != 1) return {};
  return std::get<engine::CommandBuffer::DrawQuads>(commands.Commands()[0]).vertices;
}

// A long text across the screen's edges keeps every glyph that has a pixel on it and no other: the
// same glyphs, in order, as the whole text drawn on a screen it fits in, less those wholly off this
// one. Whole pixels at scale 1, so the two are compared exactly; shifted a pixel at a time, so some
// glyph or line ends at every distance from the edges.
TEST(ScreenPassCulling, ALongTextAcrossTheEdgesKeepsExactlyItsGlyphsOnTheScreen) {
  constexpr int kWidth = 96, kHeight = 64;
  std::string text;
  for (int line = 0; line < 60; ++line) text += "line " + std::to_string(line) + " of a long page\n";
  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.text = text;
  c.fontSize = 12;
  engine::DrawList whole;
  whole.Add(c);
  const std::vector<engine::QuadVertex> all = RecordedQuads(whole, 100000, 100000);
  for (int shiftX = 30; shiftX < 42; ++shiftX) {
    for (int shiftY = 280; shiftY < 300; ++shiftY) {
      SCOPED_TRACE("shifted by " + std::to_string(shiftX) + ", " + std::to_string(shiftY));
      const float dx = static_cast<float>(shiftX), dy = static_cast<float>(shiftY);
      std::vector<engine::QuadVertex> expected;
      for (size_t q = 0; q + 4 <= all.size(); q += 4) {
        float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
        for (size_t k = q; k < q + 4; ++k) {
          left = std::min(left, all[k].position.x - dx), right = std::max(right, all[k].position.x - dx);
          top = std::min(top, all[k].position.y - dy), bottom = std::max(bottom, all[k].position.y - dy);
        }
        if (right <= 0 || bottom <= 0 || left >= kWidth || top >= kHeight) continue;
        for (size_t k = q; k < q + 4; ++k) {
          engine::QuadVertex v = all[k];
          v.position.x -= dx, v.position.y -= dy;
          expected.push_back(v);
        }
      }
      ASSERT_GT(expected.size(), 4u * 10);
      ASSERT_LT(expected.size(), all.size() / 4);  // most of the page is off the screen
      engine::DrawList across;
      c.transform = engine::Affine2D::Translate(-dx, -dy);
      across.Add(c);
      const std::vector<engine::QuadVertex> kept = RecordedQuads(across, kWidth, kHeight);
      ASSERT_EQ(kept.size(), expected.size());
      for (size_t k = 0; k < kept.size(); ++k) {
        ASSERT_EQ(kept[k].position.x, expected[k].position.x) << k;
        ASSERT_EQ(kept[k].position.y, expected[k].position.y) << k;
        ASSERT_EQ(kept[k].uv.x, expected[k].uv.x) << k;
        ASSERT_EQ(kept[k].uv.y, expected[k].uv.y) << k;
      }
    }
  }
}

}  // namespace
}  // namespace keelson::render
