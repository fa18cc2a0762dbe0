/*
 * Keeps a text with its style and font, and lays it out only when asked. The setters just mark the
 * layout stale; Layout() rebuilds it on the next call, and BuildQuads goes through Layout() before
 * turning the glyphs into textured quads in the world.
 */
#include "platform/render/text_renderer.h"

#include <stdexcept>
#include <string>

#include "platform/engine/matrix.h"
#include "platform/engine/scene_object.h"

namespace keelson::render {

void TextRenderer::SetText(std::string text) {
  text_ = std::move(text);
  dirty_ = true;
}

void TextRenderer::SetStyle(TextStyle style) {
  style_ = std::move(style);
  dirty_ = true;
}

void TextRenderer::SetFontSize(int pixels) {
  // Checked before anything is assigned, so a refused size leaves the style and the kept layout as
  // they were.
  if (pixels < 1 || pixels > kMaxFontSize)
    throw std::out_of_range("a text size is 1 to " + std::to_string(kMaxFontSize) + " pixels, not " +
                            std::to_string(pixels));
  style_.pixelSize = pixels;
  dirty_ = true;
}

// The colour is stored in each placed glyph, so even a change of colour alone needs a new layout.
void TextRenderer::SetTextColor(engine::Color color) {
  style_.color = color;
  dirty_ = true;
}

void TextRenderer::SetFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  dirty_ = true;
}

const TextLayout& TextRenderer::Layout() const {
  if (!font_) font_ = Font::BuiltIn();
  if (dirty_) {
    layout_ = LayOutText(*font_, text_, style_);
    dirty_ = false;
  }
  return layout_;
}

void TextRenderer::BuildQuads(engine::QuadSink& sink) const {
  // Comes before the atlas is read: it fills in font_ when none is set, and laying out may grow
  // the atlas whose size the uvs are divided by.
  const TextLayout& layout = Layout();
  const GlyphAtlas& atlas = *font_->AtlasPtr();
  const engine::Transform& t = Owner().GetTransform();
  const engine::Matrix4x4 world = engine::Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
  const float aw = float(atlas.Width()), ah = float(atlas.Height()), s = 1 / kPixelsPerUnit;
  for (const PlacedGlyph& g : layout.glyphs) {
    const engine::Rect& r = g.atlasRect;
    // Layout y grows downwards and world y upwards, hence the minus signs; v is not flipped, so
    // the bottom corners take v1.
    const float left = g.x * s, right = (g.x + r.width) * s, top = -g.y * s, bottom = -(g.y + r.height) * s;
    const float u0 = r.x / aw, u1 = (r.x + r.width) / aw, v0 = r.y / ah, v1 = (r.y + r.height) / ah;
    const engine::QuadVertex corners[4] = {
        {world.MultiplyPoint({left, bottom, 0}), {u0, v1}, g.color},
        {world.MultiplyPoint({right, bottom, 0}), {u1, v1}, g.color},
        {world.MultiplyPoint({right, top, 0}), {u1, v0}, g.color},
        {world.MultiplyPoint({left, top, 0}), {u0, v0}, g.color},
    };
    sink.AddQuad(atlas, corners);
  }
}

}  // namespace keelson::render
