#pragma once
// Text in the world: a renderer that lays out its text once per change and draws the glyphs from its
// font's atlas, one world unit per 100 pixels, the box's top left at the object (before alignment
// inside the box). Everything sharing a font and material is one draw.
#include <memory>
#include <string>

#include "platform/engine/component_fields.h"
#include "platform/engine/renderer.h"
#include "platform/render/text_layout.h"

namespace keelson::render {

class TextRenderer : public engine::Renderer {
 public:
  static constexpr float kPixelsPerUnit = 100;
  static constexpr int kMaxFontSize = 512;

  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  void SetStyle(TextStyle style);
  const TextStyle& Style() const { return style_; }
  // The style's pixel size; throws std::out_of_range outside 1 to kMaxFontSize.
  int FontSize() const { return style_.pixelSize; }
  void SetFontSize(int pixels);
  engine::Color TextColor() const { return style_.color; }
  void SetTextColor(engine::Color color);
  static constexpr auto kFields = engine::Fields(
      engine::Field("text", &TextRenderer::Text, &TextRenderer::SetText, "The text drawn"),
      engine::Field("fontSize", &TextRenderer::FontSize, &TextRenderer::SetFontSize, "Pixels, 1 to 512"),
      engine::Field("color", &TextRenderer::TextColor, &TextRenderer::SetTextColor, "The text's colour"),
      engine::Field("sortingOrder", &TextRenderer::SortingOrder, &TextRenderer::SetSortingOrder,
                    "The order within the sorting layer, lowest drawn first"));

  // The built-in font until one is set.
  void SetFont(std::shared_ptr<Font> font);

  // Lays out when something changed; the measurement without drawing.
  const TextLayout& Layout() const;
  void BuildQuads(engine::QuadSink& sink) const override;

 private:
  std::string text_;
  TextStyle style_;
  mutable std::shared_ptr<Font> font_;
  mutable TextLayout layout_;
  mutable bool dirty_ = true;
};

}  // namespace keelson::render
