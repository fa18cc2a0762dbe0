/*
 * Rasterises glyphs on first use into an atlas texture and remembers where each one went. GlyphAt
 * looks in a cache kept per face; on a miss it renders the glyph with FreeType, takes room for it
 * from Place and copies its coverage in with Write. Growing the atlas and writing to it both raise
 * its version, which tells a holder of a copy that the copy is old. The system fonts found by
 * Fallbacks are shared by every font of the process.
 */
#include "platform/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/render/font_face_internal.h"

namespace keelson::render {

GlyphAtlas::GlyphAtlas() : pixels_(size_t(kWidth) * height_ * 4, 0) {
  for (size_t i = 0; i < pixels_.size(); i += 4) pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = 255;
}

// Fills shelves from left to right and stacks them downwards; a shelf is as high as its tallest
// glyph, and room left on a closed shelf is not used again. With shelfX_ at 930, a glyph 100 wide
// would need 930 + 100 + 1 = 1031 of 1024 pixels, so it opens the next shelf.
std::pair<int, int> GlyphAtlas::Place(int w, int h) {
  if (w > kWidth)
    throw std::runtime_error("a glyph of " + std::to_string(w) + " pixels is wider than the atlas");
  if (shelfX_ + w + 1 > kWidth) {
    shelfY_ += shelfHeight_ + 1;
    shelfX_ = shelfHeight_ = 0;
  }
  while (shelfY_ + h + 1 > height_) {
    const int grown = height_ * 2;
    // The width never changes, so the old rows keep their offsets and rectangles already handed
    // out, being in pixels, stay valid.
    pixels_.resize(size_t(kWidth) * grown * 4, 0);
    for (size_t i = size_t(kWidth) * height_ * 4; i < pixels_.size(); i += 4)
      pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = 255;
    height_ = grown;
    ++version_;
  }
  const std::pair<int, int> at{shelfX_, shelfY_};
  shelfX_ += w + 1;  // a clear pixel between glyphs keeps bilinear sampling from bleeding
  shelfHeight_ = std::max(shelfHeight_, h);
  return at;
}

void GlyphAtlas::Write(int x, int y, int w, int h, const uint8_t* coverage, int pitch) {
  // pitch is the number of bytes from one coverage row to the next, which may be more than w. Only
  // alpha is written; the colour stays white.
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      pixels_[((size_t(y) + row) * kWidth + x + col) * 4 + 3] = coverage[row * pitch + col];
  ++version_;
}

Font::Font(std::vector<uint8_t> bytes, std::string name, const std::filesystem::path& file)
    : name_(std::move(name)), bytes_(std::move(bytes)), face_(std::make_unique<Face>()) {
  if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType cannot start");
  const FT_Error failed = file.empty()
                              ? FT_New_Memory_Face(face_->library, bytes_.data(),
                                                   static_cast<FT_Long>(bytes_.size()), 0, &face_->face)
                              : FT_New_Face(face_->library, file.c_str(), 0, &face_->face);
  if (failed != 0) {
    // The destructor does not run for a constructor that throws, so the library is released here.
    FT_Done_FreeType(face_->library);
    face_->library = nullptr;
    throw std::runtime_error("the font '" + name_ + "' is not a font FreeType can read");
  }
  face_->font = hb_ft_font_create_referenced(face_->face);
}

Font::~Font() {
  // The HarfBuzz font holds a reference to the face, and the face lives in the library, so they go
  // in this order. bytes_, which a face made from memory reads from, is destroyed after all three.
  if (face_->font) hb_font_destroy(face_->font);
  if (face_->face) FT_Done_Face(face_->face);
  if (face_->library) FT_Done_FreeType(face_->library);
}

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, const std::string& name) {
  return std::shared_ptr<Font>(new Font(std::move(bytes), name));
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& path) {
  if (!std::ifstream(path, std::ios::binary))
    throw std::runtime_error("the font '" + path.string() + "' cannot be read");
  return std::shared_ptr<Font>(new Font({}, path.string(), path));
}

namespace {

// The first of the system's copies of a font file, or an empty path.
std::filesystem::path SystemFontFile(const std::string& folder, const std::string& file) {
  for (const char* root : {"/usr/share/fonts/truetype/", "/usr/local/share/fonts/truetype/"})
    if (std::error_code ec; std::filesystem::exists(root + folder + "/" + file, ec))
      return root + folder + "/" + file;
  return {};
}

}  // namespace

std::shared_ptr<Font> Font::BuiltIn() {
  static const std::shared_ptr<Font> font = [] {
    const std::filesystem::path path = SystemFontFile("wqy", "wqy-microhei.ttc");
    if (path.empty())
      throw std::runtime_error(
          "the built-in font wqy-microhei.ttc is not in /usr/share/fonts/truetype/wqy: install the Debian "
          "package fonts-wqy-microhei");
    return FromFile(path);
  }();
  return font;
}

const std::vector<std::shared_ptr<Font>>& Font::Fallbacks() {
  if (fallbacksFound_) return fallbacks_;
  fallbacksFound_ = true;
  // Found once for every font: a fallback that is missing or unreadable is left out, and the
  // characters only it has are drawn as this font's missing glyph.
  static const std::vector<std::shared_ptr<Font>> system = [] {
    std::vector<std::shared_ptr<Font>> fonts;
    try {
      fonts.push_back(BuiltIn());
    } catch (const std::runtime_error&) {
    }
    if (const auto symbols = SystemFontFile("dejavu", "DejaVuSans.ttf"); !symbols.empty()) try {
        fonts.push_back(FromFile(symbols));
      } catch (const std::runtime_error&) {
      }
    return fonts;
  }();
  // The built-in font is not its own fallback: with both system fonts installed its face 1 is
  // DejaVu Sans, which is face 2 for a game's own font.
  for (const auto& font : system)
    if (font.get() != this) fallbacks_.push_back(font);
  return fallbacks_;
}

const Glyph& Font::GlyphAt(uint32_t glyphIndex, int pixelSize, size_t faceNumber) {
  if (glyphs_.size() <= faceNumber) glyphs_.resize(faceNumber + 1);
  auto& glyphs = glyphs_[faceNumber];
  // Size in the high half, glyph in the low one: size 16 and glyph 5 give 16 * 2^32 + 5.
  const uint64_t key = uint64_t(pixelSize) << 32 | glyphIndex;
  if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
  Glyph glyph;
  const FT_Face face = GetFace(faceNumber).face;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  // A glyph that fails to load is cached as well, empty, so it is not tried again.
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w > 0 && h > 0) {
      const auto [x, y] = atlas_->Place(w, h);
      atlas_->Write(x, y, w, h, bitmap.buffer, bitmap.pitch);
      glyph.atlasRect = {float(x), float(y), float(w), float(h)};
    }
    glyph.left = float(slot->bitmap_left);
    glyph.top = float(slot->bitmap_top);
  }
  return glyphs.emplace(key, glyph).first->second;
}

}  // namespace keelson::render
