/*
 * Turns a string into placed, coloured glyphs in three stages. Each paragraph is shaped into one
 * run of glyphs, with characters missing from a face handed on to the next fallback; the run is
 * then cut into lines by adding up advances; last, each line is aligned and its glyphs are looked
 * up in the font at the pixel size. Byte offsets into the whole text travel with the glyphs
 * through all stages, since break rules and colours are both found by them.
 */
#include "platform/render/text_layout.h"

#include <hb-ft.h>

#include <algorithm>
#include <cmath>

#include "platform/render/font_face_internal.h"

namespace keelson::render {
namespace {

struct Shaped {
  uint32_t glyph;
  size_t cluster;  // byte offset into the text
  float advance, xOffset, yOffset;
  size_t face;       // the font's own (0) or a fallback's (see Font::GlyphAt)
  bool breakBefore;  // a line may start here
  bool space;
};

// The code point that starts at byte i of valid-enough UTF-8.
uint32_t CodePointAt(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow and how many of its own bits count. For e4 b8 ad,
  // extra is 2 and the mask 0x0f, so cp goes 0x4, 0x138, 0x4e2d. The loop also ends at the end of
  // the string, so a cut-off sequence reads nothing beyond it.
  const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
  uint32_t cp = c & (0x3f >> extra);
  for (int k = 1; k <= extra && i + k < s.size(); ++k)
    cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  return cp;
}

bool IsCjk(uint32_t cp) {
  return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
         (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x2fa1f);
}

engine::Color ColorAt(const TextStyle& style, size_t byte) {
  engine::Color color = style.color;
  for (const ColorRun& run : style.runs)
    if (byte >= run.begin && byte < run.end) color = run.color;
  return color;
}

// Glyphs of text[begin, end) in the given face, appended in visual order. Characters the face lacks
// (glyph 0) are shaped again, as a run, in the next fallback; the last face draws its missing glyph.
void ShapeInFace(Font& font, size_t faceNumber, int pixelSize, const std::string& text, size_t begin,
                 size_t end, std::vector<Shaped>& shaped) {
  Font::Face& face = font.GetFace(faceNumber);
  FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixelSize));
  // HarfBuzz keeps the scale it took from the FreeType face, so it has to be told after each size
  // change or the advances would be those of the earlier size.
  hb_ft_font_changed(face.font);
  hb_buffer_t* buffer = hb_buffer_create();
  // The whole text is passed with the range as an item in it: the clusters then count from the
  // start of the text, not from begin, and shaping sees the neighbouring characters as context.
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(begin),
                     static_cast<int>(end - begin));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  for (unsigned i = 0; i < count; ++i) {
    // The fallbacks are looked for only once a character is missing.
    if (info[i].codepoint != 0 || faceNumber >= font.Fallbacks().size()) {
      shaped.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                        pos[i].y_offset / 64.0f, faceNumber, false, false});
      continue;
    }
    // The run's bytes: from its first character to the next character that is not in the run.
    unsigned j = i;
    // Both ends are tracked because glyphs of right-to-left text come with falling clusters. In
    // "a中b" with only the middle one missing, the clusters are 0, 1 and 4, so first and last are
    // 1, after becomes 4, and bytes 1 to 4 go to the next face.
    size_t first = info[i].cluster, last = info[i].cluster;
    for (; j < count && info[j].codepoint == 0; ++j) {
      first = std::min<size_t>(first, info[j].cluster);
      last = std::max<size_t>(last, info[j].cluster);
    }
    size_t after = end;
    for (unsigned k = 0; k < count; ++k)
      if (info[k].cluster > last) after = std::min<size_t>(after, info[k].cluster);
    ShapeInFace(font, faceNumber + 1, pixelSize, text, first, after, shaped);
    // The loop's own step then lands on j, the first glyph past the run.
    i = j - 1;
  }
  hb_buffer_destroy(buffer);
}

std::vector<Shaped> Shape(Font& font, int pixelSize, const std::string& text, size_t begin, size_t end) {
  std::vector<Shaped> shaped;
  ShapeInFace(font, 0, pixelSize, text, begin, end, shaped);
  for (size_t i = 0; i < shaped.size(); ++i) {
    const uint32_t cp = CodePointAt(text, shaped[i].cluster);
    const bool previousSpace = i > 0 && shaped[i - 1].space;
    const bool previousCjk = i > 0 && IsCjk(CodePointAt(text, shaped[i - 1].cluster));
    // Set only once the glyphs of all faces are in one list, so a change of face neither makes nor
    // hides a break. The first glyph never has one, as a cut there would leave an empty line.
    shaped[i].breakBefore = i > 0 && (previousSpace || IsCjk(cp) || previousCjk);
    shaped[i].space = cp == ' ' || cp == '\t';
  }
  return shaped;
}

}  // namespace

TextLayout LayOutText(Font& font, const std::string& text, const TextStyle& style) {
  FT_Face face = font.GetFace().face;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixelSize));
  const float ascent = face->size->metrics.ascender / 64.0f;
  const float lineHeight = face->size->metrics.height / 64.0f;

  // Lines as ranges of shaped glyphs, each with its width (trailing spaces not counted).
  struct Line {
    std::vector<Shaped> glyphs;
    float width = 0;
  };
  std::vector<Line> lines;
  size_t begin = 0;
  // The bound includes text.size(), so an empty text still gives one line and "a\n" gives two, the
  // second empty.
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::vector<Shaped> shaped = Shape(font, style.pixelSize, text, begin, end);
    Line line;
    size_t lastBreak = 0;  // index in line.glyphs where the line may be cut
    float pen = 0;
    for (const Shaped& g : shaped) {
      if (g.breakBefore) lastBreak = line.glyphs.size();
      // A space never causes a wrap, and a word with no break before it on the line runs past the
      // width uncut. With maxWidth 100 and advances of 20, "aaa bbb" overflows at the second b
      // (100 + 20): the cut is at index 4, the first b moves down, and pen restarts at 20.
      if (style.maxWidth > 0 && !g.space && pen + g.advance > style.maxWidth && lastBreak > 0) {
        Line next;
        next.glyphs.assign(line.glyphs.begin() + static_cast<ptrdiff_t>(lastBreak), line.glyphs.end());
        line.glyphs.resize(lastBreak);
        lines.push_back(std::move(line));
        line = std::move(next);
        while (!line.glyphs.empty() && line.glyphs.front().space) line.glyphs.erase(line.glyphs.begin());
        pen = 0;
        for (const Shaped& kept : line.glyphs) pen += kept.advance;
        lastBreak = 0;
      }
      line.glyphs.push_back(g);
      pen += g.advance;
    }
    lines.push_back(std::move(line));
    begin = end + 1;
  }
  for (Line& line : lines) {
    float pen = 0;
    for (const Shaped& g : line.glyphs) {
      pen += g.advance;
      // Spaces move the pen but only a visible glyph records it, so inner spaces count and
      // trailing ones do not.
      if (!g.space) line.width = pen;
    }
  }

  TextLayout layout;
  layout.lines = static_cast<int>(lines.size());
  for (const Line& line : lines) layout.width = std::max(layout.width, line.width);
  const float box = style.maxWidth > 0 ? style.maxWidth : layout.width;
  layout.height = lineHeight * static_cast<float>(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    // Centring is floored to a whole pixel: a line of 61 in a box of 100 starts at 19, not 19.5.
    float pen = style.align == TextAlign::Left     ? 0
                : style.align == TextAlign::Center ? std::floor((box - line.width) / 2)
                                                   : box - line.width;
    // Rounded from the full sum for each line, so a fractional line height does not build up an
    // error down the block.
    const float baseline = std::round(ascent + lineHeight * static_cast<float>(l));
    for (const Shaped& g : line.glyphs) {
      const Glyph& glyph = font.GlyphAt(g.glyph, style.pixelSize, g.face);
      // A glyph without a bitmap, such as a space, is not placed but still advances the pen below.
      if (glyph.atlasRect.width > 0)
        layout.glyphs.push_back({glyph.atlasRect, std::round(pen + g.xOffset + glyph.left),
                                 baseline - g.yOffset - glyph.top, ColorAt(style, g.cluster)});
      pen += g.advance;
    }
  }
  return layout;
}

}  // namespace keelson::render
