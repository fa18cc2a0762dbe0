#include "platform/ui/screen_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/render/graphics.h"
#include "platform/ui/ui_stage.h"

namespace keelson::ui {
namespace {

using engine::CommandBuffer;
using engine::QuadVertex;

class ScreenPassSystem final : public engine::System {
 public:
  ScreenPassSystem(UiStage& stage, render::Graphics& graphics) : stage_(stage), graphics_(graphics) {}
  void Run(const engine::PhaseStep&) override {
    render::GlRenderer& renderer = graphics_.Renderer();
    commands_.Clear();
    pass_.Record(stage_.Drawn(), stage_.GetRoot().ContentScale(), renderer.ScreenWidth(),
                 renderer.ScreenHeight(), commands_);
    try {
      renderer.ExecuteOnScreen(commands_);
    } catch (const std::exception& e) {
      if (!failed_) engine::EngineLog::Error(std::string("UI: the screen could not be drawn: ") + e.what());
      failed_ = true;
    }
  }
  ScreenPass& Pass() { return pass_; }

 private:
  UiStage& stage_;
  render::Graphics& graphics_;
  ScreenPass pass_;
  CommandBuffer commands_{"UI"};
  bool failed_ = false;
};

bool Unclipped(const ClipRect& c) {
  return c.left <= -1e29f && c.top <= -1e29f && c.right >= 1e29f && c.bottom >= 1e29f;
}

// Whole pixels of the screen that the clip covers, held inside the screen.
engine::PixelRect Scissor(const ClipRect& c, float scale, int width, int height) {
  auto px = [&](float v, int limit) {
    return static_cast<int>(std::clamp(std::round(v * scale), 0.0f, static_cast<float>(limit)));
  };
  const int left = px(c.left, width), top = px(c.top, height);
  return {left, top, px(c.right, width) - left, px(c.bottom, height) - top};
}

void AppendBytes(std::string& key, const void* data, size_t size) {
  key.append(static_cast<const char*>(data), size);
}

}  // namespace

ScreenPass::ScreenPass(std::shared_ptr<render::Font> font) : font_(std::move(font)) {}

ScreenPass& ScreenPass::AddTo(engine::Engine& engine, UiStage& stage, render::Graphics& graphics) {
  return engine.AddSystem(std::make_unique<ScreenPassSystem>(stage, graphics), engine::Phase::Render).Pass();
}

const ScreenPass::CachedLayout* ScreenPass::LayoutOf(const DrawCommand& text, float scale) {
  if (!font_ && !fontFailed_) {
    try {
      font_ = render::Font::BuiltIn();
    } catch (const std::exception& e) {
      fontFailed_ = true;
      engine::EngineLog::Error(std::string("UI: texts are not drawn: ") + e.what());
    }
  }
  if (!font_ || !(text.fontSize > 0)) return nullptr;
  // Laid out at the size it shows at, so glyphs are drawn a pixel to a pixel.
  const int pixelSize = std::clamp(static_cast<int>(std::lround(text.fontSize * scale)), 1, 512);
  key_.assign(text.text);
  AppendBytes(key_, &pixelSize, sizeof pixelSize);
  AppendBytes(key_, &text.fontSize, sizeof text.fontSize);
  AppendBytes(key_, &text.wrapWidth, sizeof text.wrapWidth);
  AppendBytes(key_, &text.color, sizeof text.color);
  for (const TextSpan& s : text.spans) AppendBytes(key_, &s, sizeof s);
  auto [it, added] = layouts_.try_emplace(key_);
  CachedLayout& cached = it->second;
  cached.frame = frame_;
  if (added) {
    cached.unitsPerPixel = text.fontSize / static_cast<float>(pixelSize);
    render::TextStyle style;
    style.pixelSize = pixelSize;
    style.maxWidth = text.wrapWidth / cached.unitsPerPixel;
    style.color = text.color;
    for (const TextSpan& s : text.spans) style.runs.push_back({s.begin, s.end, s.color});
    cached.layout = render::LayOutText(*font_, text.text, style);
  }
  return &cached;
}

void ScreenPass::Record(const DrawList& list, float scale, int width, int height, CommandBuffer& out) {
  ++frame_;
  draws_ = 0;
  const auto& commands = list.Commands();
  // Every text first: laying one out may grow the glyph atlas, which moves every glyph's v.
  std::vector<const CachedLayout*> texts(commands.size(), nullptr);
  for (size_t i = 0; i < commands.size(); ++i)
    if (commands[i].kind == DrawCommand::Kind::Text) texts[i] = LayoutOf(commands[i], scale);
  std::erase_if(layouts_, [&](const auto& entry) { return entry.second.frame != frame_; });

  CommandBuffer::DrawQuads run;
  const ClipRect* runClip = nullptr;
  auto flush = [&] {
    if (run.vertices.empty()) return;
    out.Draw(std::move(run));
    ++draws_;
    run = {};
  };
  auto begin = [&](const std::shared_ptr<const engine::Texture>& texture, const ClipRect& clip) {
    if (run.texture == texture && runClip && SameClip(*runClip, clip)) return;
    flush();
    run.texture = texture;
    runClip = &clip;
    if (!Unclipped(clip)) run.scissor = Scissor(clip, scale, width, height);
  };
  for (size_t i = 0; i < commands.size(); ++i) {
    const DrawCommand& c = commands[i];
    if (c.clip.Empty()) continue;
    if (c.kind == DrawCommand::Kind::Quad) {
      if (!c.texture || c.texture->Width() <= 0 || c.texture->Height() <= 0) continue;
      begin(c.texture, c.clip);
      const float tw = static_cast<float>(c.texture->Width()), th = static_cast<float>(c.texture->Height());
      const float u[4] = {c.uv.x, c.uv.x + c.uv.width, c.uv.x + c.uv.width, c.uv.x};
      const float v[4] = {c.uv.y, c.uv.y, c.uv.y + c.uv.height, c.uv.y + c.uv.height};
      for (int k = 0; k < 4; ++k)
        run.vertices.push_back(
            {{c.corners[k].x * scale, c.corners[k].y * scale, 0}, {u[k] / tw, v[k] / th}, c.color});
      continue;
    }
    const CachedLayout* text = texts[i];
    if (!text || text->layout.glyphs.empty()) continue;
    const std::shared_ptr<render::GlyphAtlas>& atlas = font_->AtlasPtr();
    begin(atlas, c.clip);
    const float aw = static_cast<float>(atlas->Width()), ah = static_cast<float>(atlas->Height());
    const float k = text->unitsPerPixel;
    const Matrix m = Matrix::Scale(scale, scale) * c.transform;
    for (const render::PlacedGlyph& g : text->layout.glyphs) {
      const engine::Rect& r = g.atlasRect;
      const float x0 = g.x * k, y0 = g.y * k, x1 = (g.x + r.width) * k, y1 = (g.y + r.height) * k;
      const float u0 = r.x / aw, u1 = (r.x + r.width) / aw, v0 = r.y / ah, v1 = (r.y + r.height) / ah;
      engine::Color colour = g.color;
      colour.a *= c.alpha;
      const engine::Vector2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}),
                                    m.Apply({x0, y1})};
      run.vertices.push_back({{p[0].x, p[0].y, 0}, {u0, v0}, colour});
      run.vertices.push_back({{p[1].x, p[1].y, 0}, {u1, v0}, colour});
      run.vertices.push_back({{p[2].x, p[2].y, 0}, {u1, v1}, colour});
      run.vertices.push_back({{p[3].x, p[3].y, 0}, {u0, v1}, colour});
    }
  }
  flush();
}

}  // namespace keelson::ui
