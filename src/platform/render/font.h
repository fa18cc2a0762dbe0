#pragma once
// A font face for shaping (HarfBuzz) and rasterising (FreeType), and the glyph atlas it draws from.
// The atlas is one RGBA texture (white, coverage in alpha) that grows taller when full; glyphs are
// rasterised once per pixel size. The built-in font is the WenQuanYi Micro Hei face of the system
// (Debian fonts-wqy-microhei), found at run time; a game can bring its own font bytes. A character a
// font lacks is taken from its fallbacks, in order: the built-in font, then DejaVu Sans (Debian
// fonts-dejavu-core) for symbols such as ✓; each only when installed. Their glyphs go into the atlas of
// the font that asked, so a text draws from one texture. Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/texture.h"

namespace keelson::render {

class GlyphAtlas final : public engine::Texture {
 public:
  GlyphAtlas();
  int Width() const override { return kWidth; }
  int Height() const override { return height_; }
  std::span<const uint8_t> Pixels() const override { return pixels_; }
  uint64_t PixelVersion() const override { return version_; }
  std::string TextureName() const override { return "the glyph atlas"; }

  // Room for a w x h bitmap; returns its top-left corner. Grows the atlas when full.
  std::pair<int, int> Place(int w, int h);
  void Write(int x, int y, int w, int h, const uint8_t* coverage, int pitch);

 private:
  static constexpr int kWidth = 1024;
  int height_ = 256;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  uint64_t version_ = 1;
  std::vector<uint8_t> pixels_;
};

struct Glyph {
  engine::Rect atlasRect;   // empty for glyphs without pixels (spaces)
  float left = 0, top = 0;  // the bitmap's offset from the pen: right and up, pixels
};

class Font {
 public:
  // Throws std::runtime_error naming the path, or the package for the built-in font.
  static std::shared_ptr<Font> FromFile(const std::filesystem::path& path);
  static std::shared_ptr<Font> FromBytes(std::vector<uint8_t> bytes, const std::string& name);
  static std::shared_ptr<Font> BuiltIn();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& Name() const { return name_; }
  GlyphAtlas& Atlas() { return *atlas_; }
  const std::shared_ptr<GlyphAtlas>& AtlasPtr() const { return atlas_; }
  // Faces by number: 0 is this font's own, k is Fallbacks()[k - 1]'s.
  const Glyph& GlyphAt(uint32_t glyphIndex, int pixelSize, size_t face = 0);
  const std::vector<std::shared_ptr<Font>>& Fallbacks();

  struct Face;
  Face& GetFace(size_t face = 0) { return face == 0 ? *face_ : *Fallbacks()[face - 1]->face_; }

 private:
  // From `bytes`, or from `file` when it is given (FreeType maps it: only the pages of the glyphs and
  // tables used are ever read).
  Font(std::vector<uint8_t> bytes, std::string name, const std::filesystem::path& file = {});
  std::string name_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Face> face_;
  std::shared_ptr<GlyphAtlas> atlas_ = std::make_shared<GlyphAtlas>();
  std::vector<std::unordered_map<uint64_t, Glyph>> glyphs_;  // by face
  std::vector<std::shared_ptr<Font>> fallbacks_;
  bool fallbacksFound_ = false;
};

}  // namespace keelson::render
