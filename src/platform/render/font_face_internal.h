#pragma once
// The FreeType and HarfBuzz objects behind a Font, for the text layout.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/render/font.h"

namespace keelson::render {

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
};

}  // namespace keelson::render
