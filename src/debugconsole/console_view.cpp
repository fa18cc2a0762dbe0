#include "debugconsole/console_view.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>

#include "debugconsole/console.h"
#include "debugconsole/overlay.h"
#include "debugconsole/rich_text.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/render_pipeline.h"
#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/graphics.h"

namespace Bramble::Debuger {

namespace engine = keelson::engine;
namespace render = keelson::render;

namespace {

constexpr float kFontSize = 14;
constexpr Color kBackdrop{0, 0, 0, 0.75f};

// A block of text laid out again only when its text, size or width changes.
class TextBlock {
 public:
  enum class Form { Plain, Rich };

  void Set(std::string_view text, Form form, int pixelSize, float maxWidth, render::TextAlign align,
           render::Font& font) {
    if (laidOut_ && text == source_ && pixelSize == pixelSize_ && maxWidth == maxWidth_) return;
    source_ = text;
    pixelSize_ = pixelSize;
    maxWidth_ = maxWidth;
    laidOut_ = true;
    render::TextStyle style;
    style.pixelSize = pixelSize;
    style.maxWidth = maxWidth;
    style.align = align;
    if (form == Form::Rich) {
      ColouredText coloured = RichTextToRuns(text);
      style.runs = std::move(coloured.runs);
      layout_ = render::LayOutText(font, coloured.text, style);
    } else {
      layout_ = render::LayOutText(font, source_, style);
    }
  }
  const render::TextLayout& Layout() const { return layout_; }

  // The glyphs with the box's top left at (x, y); those wholly above the screen are left out.
  void AddQuads(std::vector<engine::QuadVertex>& out, float x, float y, const engine::Texture& atlas) const {
    const float aw = static_cast<float>(atlas.Width()), ah = static_cast<float>(atlas.Height());
    for (const render::PlacedGlyph& g : layout_.glyphs) {
      const engine::Rect& r = g.atlasRect;
      const float top = y + g.y, bottom = top + r.height, left = x + g.x, right = left + r.width;
      if (bottom <= 0) continue;
      const float u0 = r.x / aw, u1 = (r.x + r.width) / aw, v0 = r.y / ah, v1 = (r.y + r.height) / ah;
      out.push_back({{left, top, 0}, {u0, v0}, g.color});
      out.push_back({{right, top, 0}, {u1, v0}, g.color});
      out.push_back({{right, bottom, 0}, {u1, v1}, g.color});
      out.push_back({{left, bottom, 0}, {u0, v1}, g.color});
    }
  }

 private:
  std::string source_;
  int pixelSize_ = 0;
  float maxWidth_ = 0;
  bool laidOut_ = false;
  render::TextLayout layout_;
};

std::vector<engine::QuadVertex> Rectangle(float x, float y, float w, float h, Color color) {
  return {{{x, y, 0}, {0, 0}, color},
          {{x + w, y, 0}, {1, 0}, color},
          {{x + w, y + h, 0}, {1, 1}, color},
          {{x, y + h, 0}, {0, 1}, color}};
}

class ConsoleView final : public engine::System {
 public:
  explicit ConsoleView(render::Graphics& graphics) : graphics_(graphics) {}
  // Over everything else the render phase draws.
  keelson::engine::SystemPlace Place() const override { return {"Console view", 20}; }

  void Run(const engine::PhaseStep&) override {
    Console* console = Console::Existing();
    if (failed_ || !console) return;
    const bool open = Console::IsOpen();
    const bool overlay = console->Overlay() != nullptr;
    if (!open && !overlay) return;
    try {
      Draw(graphics_.FrameRenderer(), *console, open, overlay);
    } catch (const std::exception& e) {
      failed_ = true;  // said once; the game goes on without the view
      engine::EngineLog::Error(std::string("Debug console: the console view is not drawn: ") + e.what());
    }
  }

 private:
  void Draw(render::GlRenderer& renderer, Console& console, bool open, bool overlay) {
    if (!font_) font_ = render::Font::BuiltIn();
    render::Font& font = *font_;
    const float width = static_cast<float>(renderer.ScreenWidth());
    const float height = static_cast<float>(renderer.ScreenHeight());
    const float scale = OverlayScaleFactor(CurrentScreen(), Console::ScreenRawSize, Console::isEditor);
    const int size = std::max(kMinPixelSize, static_cast<int>(std::lround(kFontSize * scale)));
    const float margin = std::round(static_cast<float>(size) / 2);
    using Form = TextBlock::Form;
    using render::TextAlign;
    if (open) {
      input_.Set("> " + console.InputLine(), Form::Plain, size, 0, TextAlign::Left, font);
      percent_.Set(std::to_string(console.PagePercent()) + "%", Form::Plain, size, 0, TextAlign::Left, font);
      page_.Set(console.PageText(), Form::Rich, size, width - 2 * margin, TextAlign::Left, font);
    }
    if (overlay) overlay_.Set(console.OverlayText(), Form::Plain, size, 0, TextAlign::Right, font);

    // Quads after every layout: a layout may have grown the atlas.
    const engine::Texture& atlas = font.Atlas();
    std::vector<engine::QuadVertex> glyphs;
    engine::CommandBuffer commands("console view");
    if (open) {
      commands.Draw({std::shared_ptr<const engine::Texture>(std::shared_ptr<const engine::Texture>(),
                                                            &engine::Texture::White()),
                     Rectangle(0, 0, width, height, kBackdrop), std::nullopt});
      const float lineTop = std::round(height - margin - input_.Layout().height);
      input_.AddQuads(glyphs, margin, lineTop, atlas);
      percent_.AddQuads(glyphs, std::round(width - margin - percent_.Layout().width), lineTop, atlas);
      page_.AddQuads(glyphs, margin, std::round(lineTop - margin - page_.Layout().height), atlas);
    }
    if (overlay)
      overlay_.AddQuads(glyphs, std::round(width - margin - overlay_.Layout().width), margin, atlas);
    if (!glyphs.empty()) commands.Draw({font.AtlasPtr(), std::move(glyphs), std::nullopt});
    renderer.ExecuteOnScreen(commands);
  }

  render::Graphics& graphics_;
  std::shared_ptr<render::Font> font_;
  TextBlock page_, input_, percent_, overlay_;
  bool failed_ = false;
};

}  // namespace

ColouredText RichTextToRuns(std::string_view rich) {
  ColouredText out;
  std::vector<std::optional<Color>> open;  // the colour inside each open tag
  for (const RichToken& token : TokenizeRichText(rich)) {
    switch (token.kind) {
      case RichToken::Kind::Text: {
        const size_t begin = out.text.size();
        out.text += token.text;
        if (open.empty() || !open.back()) break;
        const Color color = *open.back();
        if (!out.runs.empty() && out.runs.back().end == begin && out.runs.back().color == color)
          out.runs.back().end = out.text.size();
        else
          out.runs.push_back({begin, out.text.size(), color});
        break;
      }
      case RichToken::Kind::OpenColor:
        open.push_back(Color{token.rgb[0] / 255.f, token.rgb[1] / 255.f, token.rgb[2] / 255.f, 1});
        break;
      case RichToken::Kind::OpenItalic:
        open.push_back(open.empty() ? std::nullopt : open.back());
        break;
      case RichToken::Kind::Close:
        if (!open.empty()) open.pop_back();
        break;
    }
  }
  return out;
}

void InstallConsoleView(engine::Engine& engine, render::Graphics& graphics) {
  engine.AddSystem(std::make_unique<ConsoleView>(graphics), engine::Phase::Render);
}

}  // namespace Bramble::Debuger
