#pragma once
// Text laid out in pixels: shaped by HarfBuzz paragraph by paragraph ('\n' ends one), wrapped greedily
// at spaces and between CJK characters when a line would pass `maxWidth` (0: never), aligned per line
// within the widest line (or maxWidth when wrapping), coloured by runs of bytes. y grows downwards
// from the top of the first line; lines are the font's line height apart. Measuring is laying out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/font.h"

namespace keelson::render {

enum class TextAlign : uint8_t { Left, Center, Right };

// Bytes [begin, end) of the text take this colour; later runs win; the rest takes the base colour.
struct ColorRun {
  size_t begin, end;
  engine::Color color;
};

struct TextStyle {
  int pixelSize = 24;
  float maxWidth = 0;
  TextAlign align = TextAlign::Left;
  engine::Color color{1, 1, 1, 1};
  std::vector<ColorRun> runs;
};

struct PlacedGlyph {
  engine::Rect atlasRect;
  float x, y;  // the bitmap's top left, pixels
  engine::Color color;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // with pixels only
  int lines = 0;
  float width = 0, height = 0;  // the box the lines fill
};

TextLayout LayOutText(Font& font, const std::string& utf8, const TextStyle& style);

}  // namespace keelson::render
