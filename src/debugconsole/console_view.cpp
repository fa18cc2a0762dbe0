/*
 * Builds the draw lists for two screen layers, from state that Console holds, on each Frame call.
 * Both layers size and place their text through MetricsOf and Text. They share one ViewState, so
 * an exception reported to either through DrawFailed blanks both from then on. The console layer
 * also passes the page through RichTextToRuns, which splits tagged text into plain text and colour
 * runs whose offsets count into it, and keeps that result until the page changes.
 */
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

namespace Bramble::Debuger {

namespace engine = keelson::engine;

namespace {

using engine::Affine2D;
using engine::DrawCommand;
using engine::LayerFrame;
using engine::ScreenSize;
using engine::TextAlign;

constexpr float kFontSize = 14;
constexpr Color kBackdrop{0, 0, 0, 0.75f};
constexpr Color kText{1, 1, 1, 1};

// The text's pixel size and the margin around it, on this screen.
struct Metrics {
  float width, height;
  int size;
  float margin;
};
Metrics MetricsOf(ScreenSize screen) {
  const float scale = OverlayScaleFactor(CurrentScreen(), Console::ScreenRawSize, Console::isEditor);
  // At scale 1 this gives size 14 and margin 7. At scale 0.5 the rounded 7 is raised to 12, and
  // the margin, taken from the raised size, is 6.
  const int size = std::max(kMinPixelSize, static_cast<int>(std::lround(kFontSize * scale)));
  return {static_cast<float>(screen.width), static_cast<float>(screen.height), size,
          std::round(static_cast<float>(size) / 2)};
}

// A text of one colour at `size` pixels, its box's top left at (x, y).
DrawCommand Text(std::string text, int size, float x, float y) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.text = std::move(text);
  c.color = kText;
  c.fontSize = static_cast<float>(size);
  c.transform = Affine2D::Translate(x, y);
  return c;
}

// One failure stops both layers, said once; the game goes on without the view.
struct ViewState {
  bool failed = false;
  void Failed(const std::exception& e) {
    if (failed) return;
    failed = true;
    engine::EngineLog::Error(std::string("Debug console: the console view is not drawn: ") + e.what());
  }
};

class ConsoleLayer final : public engine::ScreenLayer {
 public:
  explicit ConsoleLayer(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}
  engine::ScreenLayerPlace Place() const override { return {"Debug console", kConsoleLayerSlot}; }
  void DrawFailed(const std::exception& e) override { state_->Failed(e); }

  LayerFrame Frame(ScreenSize screen, engine::TextMeasure& measure) override {
    Console* console = Console::Existing();
    if (state_->failed || !console || !Console::IsOpen()) return {};
    const Metrics m = MetricsOf(screen);
    list_.Clear();
    DrawCommand backdrop;
    // The empty owner makes this pointer count and delete nothing, so the texture White() refers
    // to must outlive every use of the command.
    backdrop.texture = std::shared_ptr<const engine::Texture>(std::shared_ptr<const engine::Texture>(),
                                                              &engine::Texture::White());
    backdrop.uv = {0, 0, 1, 1};
    backdrop.corners[0] = {0, 0}, backdrop.corners[1] = {m.width, 0};
    backdrop.corners[2] = {m.width, m.height}, backdrop.corners[3] = {0, m.height};
    backdrop.color = kBackdrop;
    list_.Add(std::move(backdrop));

    // The command line at the bottom, the percentage at its right, the page above them.
    DrawCommand input = Text("> " + console->InputLine(), m.size, m.margin, 0);
    // The text is measured before it is placed, because its height decides its top. With height
    // 600, margin 7 and a measured height of 17, lineTop is 576, and the percentage and the page
    // box follow from it.
    const float lineTop = std::round(m.height - m.margin - measure.Measure(input, 1).height);
    input.transform.ty = lineTop;
    DrawCommand percent = Text(std::to_string(console->PagePercent()) + "%", m.size, 0, lineTop);
    percent.boxWidth = m.width - m.margin;
    percent.align = TextAlign::Right;
    std::string page = console->PageText();
    // Both members start empty, so an empty first page matches without parsing.
    if (page != pageSource_) {
      pageSource_ = std::move(page);
      pageText_ = RichTextToRuns(pageSource_);
    }
    DrawCommand pageText = Text(pageText_.text, m.size, m.margin, 0);
    // The runs hold offsets into this exact text, so both must come from the same parse.
    pageText.spans = pageText_.runs;
    pageText.wrapWidth = m.width - 2 * m.margin;
    pageText.boxHeight = lineTop - m.margin;
    pageText.verticalAlign = engine::VerticalAlign::Bottom;
    list_.Add(std::move(input));
    list_.Add(std::move(percent));
    list_.Add(std::move(pageText));
    // The frame points at the member list; a local list would be gone once this method returns.
    return {&list_, 1};
  }

 private:
  std::shared_ptr<ViewState> state_;
  engine::DrawList list_;
  std::string pageSource_;  // the page's rich text, told into runs once per change
  ColouredText pageText_;
};

class OverlayLayer final : public engine::ScreenLayer {
 public:
  explicit OverlayLayer(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}
  engine::ScreenLayerPlace Place() const override { return {"Performance overlay", kOverlayLayerSlot}; }
  void DrawFailed(const std::exception& e) override { state_->Failed(e); }

  LayerFrame Frame(ScreenSize screen, engine::TextMeasure&) override {
    Console* console = Console::Existing();
    if (state_->failed || !console || !console->Overlay()) return {};
    const Metrics m = MetricsOf(screen);
    // Its lines right-aligned, up to the margin.
    DrawCommand text = Text(console->OverlayText(), m.size, 0, m.margin);
    text.boxWidth = m.width - m.margin;
    text.align = TextAlign::Right;
    list_.Clear();
    list_.Add(std::move(text));
    return {&list_, 1};
  }

 private:
  std::shared_ptr<ViewState> state_;
  engine::DrawList list_;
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
        // Touching pieces of one colour share a run. Text a, OpenColor, text b, OpenItalic, text c
        // and two Closes give abc with a single run from 1 to 3.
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
        // An italic tag copies the enclosing colour, or none, so that its Close pops its own entry
        // and leaves the colour around it in force.
        open.push_back(open.empty() ? std::nullopt : open.back());
        break;
      case RichToken::Kind::Close:
        // A Close with nothing open is ignored; a colour left open applies through to the end of
        // the text.
        if (!open.empty()) open.pop_back();
        break;
    }
  }
  return out;
}

void InstallConsoleView(engine::Engine& engine) {
  auto state = std::make_shared<ViewState>();
  engine.AddScreenLayer(std::make_unique<ConsoleLayer>(state));
  engine.AddScreenLayer(std::make_unique<OverlayLayer>(state));
}

}  // namespace Bramble::Debuger
