// Text by the region it covers and by its measurements, not by glyph pixels: CJK and Latin lines,
// wrapping, alignment, colour runs, and the font errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/render/text_renderer.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

using render::Font;
using render::TextAlign;
using render::TextStyle;

// Starts inside out, so the first covered pixel sets all four edges. With no covered pixel, right
// and bottom stay -1. Both are inclusive: the last covered column and row.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int covered = 0;
};

// The box of the pixels brighter than the black background.
Box Covered(const std::vector<uint8_t>& rgba, int size) {
  Box box;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
      // The three channels are summed, which drops the faintest antialiased edges: a grey of 31
      // sums to 93 and is skipped, one of 32 reaches 96 and counts.
      if (p[0] + p[1] + p[2] < 96) continue;
      ++box.covered;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  return box;
}

class TextPictures : public RenderTest {
 protected:
  // Takes x and y in pixels from the picture's top left corner. The renderer is returned so that a
  // test can ask for its layout before drawing.
  render::TextRenderer& AddText(const std::string& text, TextStyle style, float x = 0, float y = 0) {
    auto& object = engine::SceneObject::Create("text");
    // A hundred pixels make one world unit, measured from the middle of the picture: x = kSize / 2
    // gives 0. The y term is subtracted the other way round because picture rows run down while
    // world y runs up.
    object.GetTransform().SetPosition({(x - kSize / 2.0f) / 100, (kSize / 2.0f - y) / 100, 0});
    auto& renderer = object.AddComponent<render::TextRenderer>();
    renderer.SetText(text);
    renderer.SetStyle(std::move(style));
    return renderer;
  }
};

TEST_F(TextPictures, CjkLineCoversTheBoxItMeasures) {
  AddCamera();
  TextStyle style;
  style.pixelSize = 12;
  auto& text = AddText("你好世界", style, 4, 20);
  const auto& layout = text.Layout();
  EXPECT_EQ(layout.lines, 1);
  EXPECT_NEAR(layout.width, 48, 2);  // four full-width glyphs of 12 pixels
  const Box box = Covered(Draw(), kSize);
  EXPECT_NEAR(box.left, 4, 2);
  EXPECT_NEAR(box.right, 4 + 48, 3);
  EXPECT_GE(box.top, 20);
  EXPECT_LE(box.bottom, 20 + layout.height + 1);
  // Both edges are inclusive, so this asks for at least ten rows of ink from the 12-pixel glyphs.
  EXPECT_GT(box.bottom - box.top, 8);
  EXPECT_GT(box.covered, 4 * 20);  // strokes, not a speck
  // All four glyphs go out in a single draw.
  EXPECT_EQ(graphics_->Renderer().LastFrame().draws, 1);
}

TEST(TextLayout, WrappingGivesTheExpectedLineCount) {
  auto font = Font::BuiltIn();
  // A maxWidth of 0 means no limit, so only the newlines break those texts; the empty text still
  // counts as one line.
  struct Case {
    const char* text;
    float maxWidth;
    int lines;
  };
  const Case cases[] = {
      {"hello world", 0, 1},        {"hello world", 1000, 1},
      {"hello world", 70, 2},                                         // at the space
      {"one\ntwo\n\nfour", 0, 4},                                     // paragraphs, an empty one kept
      {"你好世界你好世界", 100, 2},                                   // eight 24-pixel glyphs, four to a line
      {"你好世界你好世界", 50, 4},  {"supercalifragilistic", 40, 1},  // no break inside a word: it overflows
      {"Sail 航海 now", 90, 2},     {"", 0, 1},
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.maxWidth = c.maxWidth;
    const auto layout = render::LayOutText(*font, c.text, style);
    EXPECT_EQ(layout.lines, c.lines) << c.text << " in " << c.maxWidth;
    // Only text that was really wrapped has to fit. The single long word stays on one line wider
    // than its 40 pixels, and a maxWidth of 0 gives nothing to compare with.
    if (c.maxWidth > 0 && c.lines > 1) {
      EXPECT_LE(layout.width, c.maxWidth) << c.text;
    }
  }
}

TEST(TextLayout, AlignmentPlacesEachLineInTheBox) {
  auto font = Font::BuiltIn();
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    TextStyle style;
    style.maxWidth = 200;
    style.align = align;
    const auto layout = render::LayOutText(*font, "ab", style);
    float left = 1e9f, right = -1e9f;
    for (const auto& g : layout.glyphs)
      left = std::min(left, g.x), right = std::max(right, g.x + g.atlasRect.width);
    const float ink = right - left;
    // The layout's width is that of the text, not of the 200-pixel box. If "ab" measured 30, the
    // line would start at 85 when centred and at 170 when set right.
    const float expected = align == TextAlign::Left     ? 0
                           : align == TextAlign::Center ? (200 - layout.width) / 2
                                                        : 200 - layout.width;
    // The slack is for the gap between where a line starts and where its first glyph's bitmap
    // does.
    EXPECT_NEAR(left, expected, 3) << int(align);
    EXPECT_LT(ink, 40);
  }
}

TEST(TextLayout, ColourRunsColourTheirBytesOnly) {
  auto font = Font::BuiltIn();
  TextStyle style;
  style.color = {1, 1, 1, 1};
  // Runs count UTF-8 bytes, not characters, and the end is exclusive: each of these characters
  // takes three bytes, so the third one starts at byte 6 and keeps the style's colour.
  style.runs = {{3, 6, {1, 0, 0, 1}}};  // "好" is bytes 3 to 6
  const auto layout = render::LayOutText(*font, "你好世", style);
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_EQ(layout.glyphs[0].color, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(layout.glyphs[1].color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(layout.glyphs[2].color, (engine::Color{1, 1, 1, 1}));
}

TEST_F(TextPictures, ColourRunIsDrawnInItsColour) {
  AddCamera();
  TextStyle style;
  style.pixelSize = 20;
  style.runs = {{3, 6, {1, 0, 0, 1}}};
  AddText("你好", style, 4, 10);
  const auto pixels = Draw();
  int white = 0, red = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t p = PixelAt(pixels, x, y);
      const int r = p >> 24, g = (p >> 16) & 255;
      // Glyphs of 20 pixels from x = 4 put the first in columns 4 to 23 and the second from 24 on.
      // The comparison adds 1 or 0, so a colour on the wrong side counts for nothing.
      if (r > 200 && g > 200) white += x < 24;
      if (r > 200 && g < 40) red += x >= 24;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(red, 20);
}

TEST(TextFonts, UnreadableFontIsNamed) {
  TempDir dir;
  try {
    Font::FromFile(dir / "none.ttf");
    // Reached only if nothing was thrown; without it a font that loaded would pass the test.
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the font '" + (dir / "none.ttf").string() + "' cannot be read");
  }
  try {
    Font::FromBytes({1, 2, 3}, "broken.ttf");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the font 'broken.ttf' is not a font FreeType can read");
  }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the font is read from it.
  std::ofstream(dir / "notes.ttf") << "not a font";
  try {
    Font::FromFile(dir / "notes.ttf");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the font '" + (dir / "notes.ttf").string() + "' is not a font FreeType can read");
  }
}

// Pixels of a placed glyph with more than half coverage, in the font's atlas.
std::vector<bool> InkOf(Font& font, const engine::Rect& r) {
  // Row by row, from the fourth byte of each atlas pixel. Glyphs of different sizes give vectors
  // of different lengths, or different rows, so comparing two compares shapes and not atlas
  // positions.
  std::vector<bool> ink;
  for (int y = 0; y < int(r.height); ++y)
    for (int x = 0; x < int(r.width); ++x)
      ink.push_back(
          font.Atlas().Pixels()[((size_t(r.y) + y) * font.Atlas().Width() + size_t(r.x) + x) * 4 + 3] > 128);
  return ink;
}

TEST(TextFonts, CharactersAFontLacksComeFromItsFallbacksGlyphByGlyph) {
  struct Case {
    std::shared_ptr<Font> font;
    const char* text;
    size_t characters;
  };
  const Case cases[] = {
      {Font::BuiltIn(), "✓你", 2},                                                         // a symbol
      {Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"), "A你✓", 3},  // CJK
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.pixelSize = 24;
    // A private-use character no font has: its box is what a missing glyph looks like.
    const auto missing = render::LayOutText(*c.font, "\uE000", style);
    const auto layout = render::LayOutText(*c.font, c.text, style);
    // One glyph for each character, even where the glyphs come from different fonts.
    ASSERT_EQ(layout.glyphs.size(), c.characters) << c.text << " in " << c.font->Name();
    for (const auto& g : layout.glyphs) {
      const std::vector<bool> ink = InkOf(*c.font, g.atlasRect);
      // Rules out a blank glyph, which would also differ from the missing-glyph box below.
      EXPECT_GT(std::count(ink.begin(), ink.end(), true), 20) << c.text << " in " << c.font->Name();
      for (const auto& box : missing.glyphs)
        EXPECT_NE(ink, InkOf(*c.font, box.atlasRect)) << "a missing glyph in " << c.text;
    }
  }
}

TEST(TextFonts, AtlasGrowsAndKeepsWhatItHeld) {
  auto font = Font::FromFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  // Read before any layout, since laying text out is what adds glyphs to the atlas.
  const int startHeight = font->Atlas().Height();
  TextStyle style;
  style.pixelSize = 64;
  std::string many;
  // Encodes 300 consecutive code points by hand as three-byte UTF-8: 0x4e00 becomes e4 b8 80. They
  // are distinct, so each needs its own place in the atlas.
  for (char32_t c = 0x4e00; c < 0x4e00 + 300; ++c) {
    many += char(0xe0 | (c >> 12));
    many += char(0x80 | ((c >> 6) & 0x3f));
    many += char(0x80 | (c & 0x3f));
  }
  const auto first = render::LayOutText(*font, "你", style);
  // A copy, so it still holds the old place after the atlas has grown.
  const auto firstRect = first.glyphs.at(0).atlasRect;
  render::LayOutText(*font, many, style);
  EXPECT_GT(font->Atlas().Height(), startHeight);
  // The first glyph is where it was, with its pixels.
  EXPECT_EQ(render::LayOutText(*font, "你", style).glyphs.at(0).atlasRect, firstRect);
  // An unchanged rectangle does not prove the pixels survived, so the ink inside it is counted
  // too, using the atlas width as it is after growing.
  int ink = 0;
  for (int y = 0; y < int(firstRect.height); ++y)
    for (int x = 0; x < int(firstRect.width); ++x)
      ink += font->Atlas()
                 .Pixels()[((size_t(firstRect.y) + y) * font->Atlas().Width() + size_t(firstRect.x) + x) * 4 +
                           3] > 128;
  EXPECT_GT(ink, 100);
}

}  // namespace
}  // namespace keelson::testing
