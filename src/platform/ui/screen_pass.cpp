/*
 * Turns a UI draw list into batched textured quads and draws them on the screen once a frame. A
 * system in the render phase passes the stage's list to Record and executes the recorded commands.
 * Record lays out all texts, builds one piece of vertices per visible command, lets Place gather
 * pieces into batches, and emits one draw per batch. Pieces and batches point into the draw list
 * and into members of the pass, so the list must stay unchanged until Record returns. Text layouts
 * are cached from frame to frame, and those a frame does not use are dropped.
 */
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

// Owns the pass and its command buffer but only refers to the stage and graphics, which must
// outlive the system.
class ScreenPassSystem final : public engine::System {
 public:
  ScreenPassSystem(UiStage& stage, render::Graphics& graphics) : stage_(stage), graphics_(graphics) {}
  // Over the cameras, from the stage's draw list of this frame.
  engine::SystemPlace Place() const override { return {"UI screen pass", 10, {"UI draw list"}}; }
  void Run(const engine::PhaseStep&) override {
    commands_.Clear();
    pass_.Record(stage_.Drawn(), stage_.GetRoot().ContentScale(), graphics_.ScreenWidth(),
                 graphics_.ScreenHeight(), commands_);
    try {
      graphics_.FrameRenderer().ExecuteOnScreen(commands_);
    } catch (const std::exception& e) {
      // Logged once in the system's life: failed_ is not reset, while drawing is tried again every
      // frame.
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

// A single edge nearer than 1e29 is enough to give the batch a scissor.
bool Unclipped(const ClipRect& c) {
  return c.left <= -1e29f && c.top <= -1e29f && c.right >= 1e29f && c.bottom >= 1e29f;
}

// Whole pixels of the screen that the clip covers, held inside the screen.
engine::PixelRect Scissor(const ClipRect& c, float scale, int width, int height) {
  // Clamped while still a float, so a huge open edge does not overflow the int. At scale 2 and
  // width 1000, a left of 10.3 gives 21 and a right of 600 gives 1000, so the rectangle is 979
  // wide. Rounding edges rather than sizes makes clips that share an edge meet exactly.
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

// The returned pass lives inside the added system, so the reference is good only as long as that
// system.
ScreenPass& ScreenPass::AddTo(engine::Engine& engine, UiStage& stage, render::Graphics& graphics) {
  return engine.AddSystem(std::make_unique<ScreenPassSystem>(stage, graphics), engine::Phase::Render).Pass();
}

// Returns null when there is no font or the size is not above zero (NaN included). Record holds
// the returned pointers while further texts are added, so layouts_ must keep its elements in place
// on insertion.
const ScreenPass::CachedLayout* ScreenPass::LayoutOf(const DrawCommand& text, float scale) {
  if (!font_ && !fontFailed_) {
    try {
      font_ = render::Font::BuiltIn();
    } catch (const std::exception& e) {
      // Stops later texts from trying the font again and repeating the error.
      fontFailed_ = true;
      engine::EngineLog::Error(std::string("UI: texts are not drawn: ") + e.what());
    }
  }
  if (!font_ || !(text.fontSize > 0)) return nullptr;
  // Laid out at the size it shows at, so glyphs are drawn a pixel to a pixel.
  const int pixelSize = std::clamp(static_cast<int>(std::lround(text.fontSize * scale)), 1, 512);
  // The key holds whatever shapes the layout. Alpha, box size, vertical alignment and transform
  // are left out because Record applies them afterwards, so fading or moving a text reuses its
  // layout.
  key_.assign(text.text);
  AppendBytes(key_, &pixelSize, sizeof pixelSize);
  AppendBytes(key_, &text.fontSize, sizeof text.fontSize);
  AppendBytes(key_, &text.wrapWidth, sizeof text.wrapWidth);
  AppendBytes(key_, &text.color, sizeof text.color);
  AppendBytes(key_, &text.align, sizeof text.align);
  for (const TextSpan& s : text.spans) AppendBytes(key_, &s, sizeof s);
  auto [it, added] = layouts_.try_emplace(key_);
  CachedLayout& cached = it->second;
  cached.frame = frame_;
  if (added) {
    // Size 12 at scale 1.5 is laid out at 18 pixels, 0.667 units each, so a wrap width of 120
    // becomes 180 pixels. Where the clamp to 512 applies, this ratio still keeps the text at its
    // intended size.
    cached.unitsPerPixel = text.fontSize / static_cast<float>(pixelSize);
    render::TextStyle style;
    style.pixelSize = pixelSize;
    style.maxWidth = text.wrapWidth / cached.unitsPerPixel;
    style.color = text.color;
    style.align = static_cast<render::TextAlign>(text.align);
    for (const TextSpan& s : text.spans) style.runs.push_back({s.begin, s.end, s.color});
    cached.layout = render::LayOutText(*font_, text.text, style);
  }
  return &cached;
}

namespace {

// Strict comparisons: boxes that merely share an edge do not overlap and may be reordered.
bool Overlap(const ScreenPass::Box& a, const ScreenPass::Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void ScreenPass::AddVertex(engine::Vector2 at, engine::Vector2 uv, engine::Color colour, Box& box) {
  vertices_.push_back({{at.x, at.y, 0}, uv, colour});
  box.left = std::min(box.left, at.x), box.top = std::min(box.top, at.y);
  box.right = std::max(box.right, at.x), box.bottom = std::max(box.bottom, at.y);
}

// A piece joins the latest batch of its texture and clip unless something drawn in a batch after
// that one overlaps it; then it starts a batch of its own at the end. Blending is the same in any
// order where nothing overlaps, so the picture is the list's own order's.
void ScreenPass::Place(size_t piece) {
  const Piece& p = pieces_[piece];
  // Bounds the search per piece; giving up early costs an extra draw, not a wrong picture.
  const size_t lookBack = std::min(batches_.size(), kBatchLookBack);
  for (size_t n = 0; n < lookBack; ++n) {
    Batch& b = batches_[batches_.size() - 1 - n];
    if (b.texture->get() == p.texture->get() && SameClip(*b.clip, *p.clip)) {
      // Appended last, so pieces that overlap within one batch still draw in list order.
      b.pieces.push_back(piece);
      b.bounds = {std::min(b.bounds.left, p.box.left), std::min(b.bounds.top, p.box.top),
                  std::max(b.bounds.right, p.box.right), std::max(b.bounds.bottom, p.box.bottom)};
      return;
    }
    // The bounds are a cheap first test. Pieces at 0 to 10 and 90 to 100 give bounds of 0 to 100,
    // yet a piece at 40 to 50 touches neither and may pass further back.
    if (Overlap(b.bounds, p.box) && std::any_of(b.pieces.begin(), b.pieces.end(),
                                                [&](size_t q) { return Overlap(pieces_[q].box, p.box); }))
      break;
  }
  batches_.push_back({p.texture, p.clip, p.box, {piece}});
}

void ScreenPass::Record(const DrawList& list, float scale, int width, int height, CommandBuffer& out) {
  ++frame_;
  const auto& commands = list.Commands();
  // Every text first: laying one out may grow the glyph atlas, which moves every glyph's v.
  std::vector<const CachedLayout*> texts(commands.size(), nullptr);
  for (size_t i = 0; i < commands.size(); ++i)
    if (commands[i].kind == DrawCommand::Kind::Text) texts[i] = LayoutOf(commands[i], scale);
  // Runs after all texts are marked with this frame, so no pointer in texts is left dangling.
  std::erase_if(layouts_, [&](const auto& entry) { return entry.second.frame != frame_; });

  vertices_.clear();
  pieces_.clear();
  batches_.clear();
  for (size_t i = 0; i < commands.size(); ++i) {
    const DrawCommand& c = commands[i];
    if (c.clip.Empty()) continue;
    // The box starts inside out, so the first vertex sets all four edges.
    Piece piece{nullptr, &c.clip, {1e30f, 1e30f, -1e30f, -1e30f}, vertices_.size(), 0};
    if (c.kind == DrawCommand::Kind::Quad) {
      if (!c.texture || c.texture->Width() <= 0 || c.texture->Height() <= 0) continue;
      piece.texture = &c.texture;
      const float tw = static_cast<float>(c.texture->Width()), th = static_cast<float>(c.texture->Height());
      // u and v go round the rectangle in the order the corners must have; dividing by the texture
      // size turns texels into fractions, 64 of 256 into 0.25.
      const float u[4] = {c.uv.x, c.uv.x + c.uv.width, c.uv.x + c.uv.width, c.uv.x};
      const float v[4] = {c.uv.y, c.uv.y, c.uv.y + c.uv.height, c.uv.y + c.uv.height};
      for (int k = 0; k < 4; ++k)
        AddVertex({c.corners[k].x * scale, c.corners[k].y * scale}, {u[k] / tw, v[k] / th}, c.color,
                  piece.box);
    } else {
      const CachedLayout* text = texts[i];
      if (!text || text->layout.glyphs.empty()) continue;
      const GlyphAtlasPtr& atlas = font_->AtlasPtr();
      piece.texture = &atlasTexture_;
      // Kept in a member because pieces store a pointer to it, which must last until the draws are
      // emitted.
      atlasTexture_ = atlas;
      const float aw = static_cast<float>(atlas->Width()), ah = static_cast<float>(atlas->Height());
      const float k = text->unitsPerPixel;
      // The block in its box: wrapped lines are aligned within the wrap width already.
      const float blockWidth = c.wrapWidth > 0 ? c.wrapWidth : text->layout.width * k;
      // For a block of 40 in a box of 100 this is 0, 30 or 60. A block wider than its box gives a
      // negative offset, so centred text spills equally on both sides.
      const float dx = (c.boxWidth - blockWidth) * (c.align == TextAlign::Left     ? 0
                                                    : c.align == TextAlign::Center ? 0.5f
                                                                                   : 1.0f);
      const float dy =
          (c.boxHeight - text->layout.height * k) * (c.verticalAlign == VerticalAlign::Top      ? 0
                                                     : c.verticalAlign == VerticalAlign::Middle ? 0.5f
                                                                                                : 1.0f);
      // The offset is rounded in glyph pixels, not units: at k of 0.5, 10.3 becomes 21 pixels, or
      // 10.5 units. A fractional offset would blur glyphs laid out pixel for pixel.
      const Matrix m = Matrix::Scale(scale, scale) * c.transform *
                       Matrix::Translate(std::round(dx / k) * k, std::round(dy / k) * k);
      for (const render::PlacedGlyph& g : text->layout.glyphs) {
        const engine::Rect& r = g.atlasRect;
        const float x0 = g.x * k, y0 = g.y * k, x1 = (g.x + r.width) * k, y1 = (g.y + r.height) * k;
        const float u0 = r.x / aw, u1 = (r.x + r.width) / aw, v0 = r.y / ah, v1 = (r.y + r.height) / ah;
        engine::Color colour = g.color;
        colour.a *= c.alpha;
        AddVertex(m.Apply({x0, y0}), {u0, v0}, colour, piece.box);
        AddVertex(m.Apply({x1, y0}), {u1, v0}, colour, piece.box);
        AddVertex(m.Apply({x1, y1}), {u1, v1}, colour, piece.box);
        AddVertex(m.Apply({x0, y1}), {u0, v1}, colour, piece.box);
      }
    }
    // A piece's vertices are contiguous, so first and count are enough to copy them out.
    piece.count = vertices_.size() - piece.first;
    pieces_.push_back(piece);
    Place(pieces_.size() - 1);
  }
  for (const Batch& b : batches_) {
    CommandBuffer::DrawQuads draw{*b.texture, {}, std::nullopt};
    size_t count = 0;
    for (size_t q : b.pieces) count += pieces_[q].count;
    // Vertices are copied in batch order here, since a batch's pieces may lie far apart in
    // vertices_.
    draw.vertices.reserve(count);
    for (size_t q : b.pieces)
      draw.vertices.insert(draw.vertices.end(), vertices_.begin() + static_cast<ptrdiff_t>(pieces_[q].first),
                           vertices_.begin() + static_cast<ptrdiff_t>(pieces_[q].first + pieces_[q].count));
    if (!Unclipped(*b.clip)) draw.scissor = Scissor(*b.clip, scale, width, height);
    out.Draw(std::move(draw));
  }
  draws_ = batches_.size();
}

}  // namespace keelson::ui
