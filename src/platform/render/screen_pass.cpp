#include "platform/render/screen_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/engine/engine_log.h"
#include "platform/engine/material.h"

namespace keelson::render {
namespace {

using engine::ClipRect;
using engine::CommandBuffer;
using engine::DrawCommand;
using engine::QuadVertex;
using engine::TextSpan;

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

// A quad that covers no pixel of the screen: all its corners beyond one edge.
bool OffScreen(const engine::Vector2 (&at)[4], int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  auto all = [&](auto beyond) { return beyond(at[0]) && beyond(at[1]) && beyond(at[2]) && beyond(at[3]); };
  return all([](engine::Vector2 p) { return p.y <= 0; }) ||
         all([&](engine::Vector2 p) { return p.y >= h; }) ||
         all([](engine::Vector2 p) { return p.x <= 0; }) || all([&](engine::Vector2 p) { return p.x >= w; });
}

enum class Landing { Off, Inside, Across };

// Where `box` (pixels of k units) lands through `m` on the screen. Most texts are not turned: then two
// corners tell.
Landing LandingOf(const engine::Affine2D& m, const ScreenPass::Box& box, float k, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (m.b == 0 && m.c == 0) {
    const engine::Vector2 a = m.Apply({box.left * k, box.top * k}),
                          b = m.Apply({box.right * k, box.bottom * k});
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right <= 0 || bottom <= 0 || left >= w || top >= h) return Landing::Off;
    return left >= 0 && top >= 0 && right <= w && bottom <= h ? Landing::Inside : Landing::Across;
  }
  const engine::Vector2 at[4] = {m.Apply({box.left * k, box.top * k}), m.Apply({box.right * k, box.top * k}),
                                 m.Apply({box.right * k, box.bottom * k}),
                                 m.Apply({box.left * k, box.bottom * k})};
  if (OffScreen(at, width, height)) return Landing::Off;
  for (const engine::Vector2& p : at)
    if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) return Landing::Across;
  return Landing::Inside;
}

void AppendBytes(std::string& key, const void* data, size_t size) {
  key.append(static_cast<const char*>(data), size);
}

}  // namespace

ScreenPass::ScreenPass(std::string layer, std::shared_ptr<Font> font)
    : layer_(std::move(layer)), font_(std::move(font)) {}

const ScreenPass::CachedLayout* ScreenPass::LayoutOf(const DrawCommand& text, float scale) {
  if (!font_ && !fontFailed_) {
    try {
      font_ = Font::BuiltIn();
    } catch (const std::exception& e) {
      fontFailed_ = true;
      engine::EngineLog::Error(layer_ + ": texts are not drawn: " + e.what());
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
  AppendBytes(key_, &text.align, sizeof text.align);
  for (const TextSpan& s : text.spans) AppendBytes(key_, &s, sizeof s);
  auto [it, added] = layouts_.try_emplace(key_);
  CachedLayout& cached = it->second;
  cached.frame = frame_;
  if (added) {
    cached.unitsPerPixel = text.fontSize / static_cast<float>(pixelSize);
    TextStyle style;
    style.pixelSize = pixelSize;
    style.maxWidth = text.wrapWidth / cached.unitsPerPixel;
    style.color = text.color;
    style.align = static_cast<TextAlign>(text.align);
    for (const TextSpan& s : text.spans) style.runs.push_back({s.begin, s.end, s.color});
    cached.layout = LayOutText(*font_, text.text, style);
    cached.inked = {1e30f, 1e30f, -1e30f, -1e30f};
    const auto& glyphs = cached.layout.glyphs;
    for (size_t n = 0; n < glyphs.size(); ++n) {
      const PlacedGlyph& g = glyphs[n];
      cached.inked.left = std::min(cached.inked.left, g.x),
      cached.inked.top = std::min(cached.inked.top, g.y);
      cached.inked.right = std::max(cached.inked.right, g.x + g.atlasRect.width);
      cached.inked.bottom = std::max(cached.inked.bottom, g.y + g.atlasRect.height);
      if (n % kGlyphRun == 0) cached.runs.push_back({g.y, g.y + g.atlasRect.height});
      GlyphRun& run = cached.runs.back();
      run.top = std::min(run.top, g.y), run.bottom = std::max(run.bottom, g.y + g.atlasRect.height);
    }
  }
  return &cached;
}

engine::TextExtent ScreenPass::Measure(const DrawCommand& text, float scale) {
  const CachedLayout* laidOut = LayoutOf(text, scale);
  if (!laidOut) return {};
  return {laidOut->layout.width * laidOut->unitsPerPixel, laidOut->layout.height * laidOut->unitsPerPixel};
}

namespace {

bool Overlap(const ScreenPass::Box& a, const ScreenPass::Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

namespace {

// A quad's corners (top-left, top-right, bottom-right, bottom-left) with the uv rectangle's, `box`
// grown around it.
[[gnu::always_inline]] inline void AddQuad(std::vector<QuadVertex>& out, const engine::Vector2 (&at)[4],
                                           float u0, float v0, float u1, float v1, engine::Color colour,
                                           ScreenPass::Box& box) {
  out.push_back({{at[0].x, at[0].y, 0}, {u0, v0}, colour});
  out.push_back({{at[1].x, at[1].y, 0}, {u1, v0}, colour});
  out.push_back({{at[2].x, at[2].y, 0}, {u1, v1}, colour});
  out.push_back({{at[3].x, at[3].y, 0}, {u0, v1}, colour});
  box.left = std::min(box.left, std::min(std::min(at[0].x, at[1].x), std::min(at[2].x, at[3].x)));
  box.top = std::min(box.top, std::min(std::min(at[0].y, at[1].y), std::min(at[2].y, at[3].y)));
  box.right = std::max(box.right, std::max(std::max(at[0].x, at[1].x), std::max(at[2].x, at[3].x)));
  box.bottom = std::max(box.bottom, std::max(std::max(at[0].y, at[1].y), std::max(at[2].y, at[3].y)));
}

}  // namespace

size_t ScreenPass::BatchFor(const std::shared_ptr<const engine::Texture>& texture, const ClipRect& clip) {
  const size_t lookBack = std::min(batches_.size(), kBatchLookBack);
  for (size_t n = 0; n < lookBack; ++n) {
    const Batch& b = batches_[batches_.size() - 1 - n];
    if (b.texture->get() == texture.get() && SameClip(*b.clip, clip)) return batches_.size() - 1 - n;
  }
  Batch& added = batches_.emplace_back(Batch{&texture, &clip, {1e30f, 1e30f, -1e30f, -1e30f}, {}, {}});
  // As many as the batch of this place had the frame before: a frame is mostly its last one again.
  if (batches_.size() <= lastSizes_.size()) added.vertices.reserve(lastSizes_[batches_.size() - 1]);
  return batches_.size() - 1;
}

// A piece joins the latest batch of its texture and clip unless something drawn in a batch after
// that one overlaps it; then it starts a batch of its own at the end. Blending is the same in any
// order where nothing overlaps, so the picture is the list's own order's.
void ScreenPass::Place(Piece piece) {
  Batch& joined = batches_[piece.batch];
  const size_t index = pieces_.size();
  if (joined.pieces.empty()) {  // a batch of its own already
    joined.bounds = piece.box;
    joined.pieces.push_back(index);
    pieces_.push_back(piece);
    return;
  }
  for (size_t n = batches_.size() - 1; n > piece.batch; --n) {
    const Batch& b = batches_[n];
    if (Overlap(b.bounds, piece.box) && std::any_of(b.pieces.begin(), b.pieces.end(), [&](size_t q) {
          return Overlap(pieces_[q].box, piece.box);
        })) {
      // Something between covers it: its vertices move to a new batch at the end.
      Batch own{joined.texture, joined.clip, piece.box, {index}, {}};
      own.vertices.assign(joined.vertices.begin() + static_cast<ptrdiff_t>(piece.first),
                          joined.vertices.end());
      joined.vertices.resize(piece.first);
      piece.batch = batches_.size();
      piece.first = 0;
      pieces_.push_back(piece);
      batches_.push_back(std::move(own));
      return;
    }
  }
  joined.bounds = {std::min(joined.bounds.left, piece.box.left), std::min(joined.bounds.top, piece.box.top),
                   std::max(joined.bounds.right, piece.box.right),
                   std::max(joined.bounds.bottom, piece.box.bottom)};
  joined.pieces.push_back(index);
  pieces_.push_back(piece);
}

void ScreenPass::Record(const engine::DrawList& list, float scale, int width, int height,
                        CommandBuffer& out) {
  ++frame_;
  const auto& commands = list.Commands();
  // Every text first: laying one out may grow the glyph atlas, which moves every glyph's v.
  texts_.assign(commands.size(), nullptr);
  for (size_t i = 0; i < commands.size(); ++i)
    if (commands[i].kind == DrawCommand::Kind::Text) texts_[i] = LayoutOf(commands[i], scale);
  std::erase_if(layouts_, [&](const auto& entry) { return entry.second.frame != frame_; });

  pieces_.clear();
  batches_.clear();
  for (size_t i = 0; i < commands.size(); ++i) {
    const DrawCommand& c = commands[i];
    if (c.clip.Empty()) continue;
    Piece piece{{1e30f, 1e30f, -1e30f, -1e30f}, 0, 0};
    if (c.kind == DrawCommand::Kind::Quad && !c.globalTexture.empty()) {
      auto [global, added] = globals_.try_emplace(c.globalTexture);
      if (added) global->second = engine::GlobalTextures::Get(c.globalTexture);
      if (!global->second) continue;
      piece.batch = BatchFor(global->second, c.clip);
      std::vector<QuadVertex>& into = batches_[piece.batch].vertices;
      piece.first = into.size();
      // The picture where the quad lies on the screen: a corner's uv is its place on the screen.
      for (int k = 0; k < 4; ++k) {
        const engine::Vector2 at{c.corners[k].x * scale, c.corners[k].y * scale};
        into.push_back({{at.x, at.y, 0}, {at.x / static_cast<float>(width), at.y / static_cast<float>(height)}, c.color});
        piece.box = {std::min(piece.box.left, at.x), std::min(piece.box.top, at.y), std::max(piece.box.right, at.x),
                     std::max(piece.box.bottom, at.y)};
      }
    } else if (c.kind == DrawCommand::Kind::Quad) {
      if (!c.texture || c.texture->Width() <= 0 || c.texture->Height() <= 0) continue;
      piece.batch = BatchFor(c.texture, c.clip);
      std::vector<QuadVertex>& into = batches_[piece.batch].vertices;
      piece.first = into.size();
      const float tw = static_cast<float>(c.texture->Width()), th = static_cast<float>(c.texture->Height());
      engine::Vector2 at[4];
      for (int k = 0; k < 4; ++k) at[k] = {c.corners[k].x * scale, c.corners[k].y * scale};
      AddQuad(into, at, c.uv.x / tw, c.uv.y / th, (c.uv.x + c.uv.width) / tw, (c.uv.y + c.uv.height) / th,
              c.color, piece.box);
    } else {
      const CachedLayout* text = texts_[i];
      if (!text || text->layout.glyphs.empty()) continue;
      const GlyphAtlasPtr& atlas = font_->AtlasPtr();
      atlasTexture_ = atlas;
      const float aw = static_cast<float>(atlas->Width()), ah = static_cast<float>(atlas->Height());
      const float k = text->unitsPerPixel;
      // The block in its box: wrapped lines are aligned within the wrap width already.
      const float blockWidth = c.wrapWidth > 0 ? c.wrapWidth : text->layout.width * k;
      using engine::TextAlign;
      using engine::VerticalAlign;
      const float dx = (c.boxWidth - blockWidth) * (c.align == TextAlign::Left     ? 0
                                                    : c.align == TextAlign::Center ? 0.5f
                                                                                   : 1.0f);
      const float dy =
          (c.boxHeight - text->layout.height * k) * (c.verticalAlign == VerticalAlign::Top      ? 0
                                                     : c.verticalAlign == VerticalAlign::Middle ? 0.5f
                                                                                                : 1.0f);
      using engine::Affine2D;
      const Affine2D m = Affine2D::Scale(scale, scale) * c.transform *
                         Affine2D::Translate(std::round(dx / k) * k, std::round(dy / k) * k);
      // Glyph by glyph only where a long text crosses an edge of the screen; a short one costs less
      // drawn whole than checked (what lies off the screen has no pixels either way).
      const bool checked = text->layout.glyphs.size() >= kCheckedGlyphs;
      const Landing lands = checked ? LandingOf(m, text->inked, k, width, height) : Landing::Inside;
      if (lands == Landing::Off) continue;
      const bool crossesAnEdge = lands == Landing::Across;
      // Not turned, a line above or below the screen is passed over by its y alone.
      const bool upright = m.b == 0 && m.c == 0;
      const float w = static_cast<float>(width), h = static_cast<float>(height);
      piece.batch = BatchFor(atlasTexture_, c.clip);
      std::vector<QuadVertex>& into = batches_[piece.batch].vertices;
      piece.first = into.size();
      const auto& glyphs = text->layout.glyphs;
      for (size_t n = 0; n < glyphs.size(); ++n) {
        if (crossesAnEdge && upright && n % kGlyphRun == 0) {
          // The run's lines all above or all below the screen (y through m keeps its order).
          const GlyphRun& run = text->runs[n / kGlyphRun];
          const float a = m.d * (run.top * k) + m.ty, b = m.d * (run.bottom * k) + m.ty;
          if (std::max(a, b) <= 0 || std::min(a, b) >= h) {
            n += kGlyphRun - 1;
            continue;
          }
        }
        const PlacedGlyph& g = glyphs[n];
        const engine::Rect& r = g.atlasRect;
        const float y0 = g.y * k, y1 = (g.y + r.height) * k;
        if (crossesAnEdge && upright) {
          const float top = m.d * y0 + m.ty, bottom = m.d * y1 + m.ty;
          if ((top <= 0 && bottom <= 0) || (top >= h && bottom >= h)) continue;
        }
        const float x0 = g.x * k, x1 = (g.x + r.width) * k;
        const engine::Vector2 at[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}),
                                       m.Apply({x0, y1})};
        if (crossesAnEdge) {
          // Upright, its y is within the screen already and its left and right corners share their x.
          const bool off = upright ? (at[0].x <= 0 && at[1].x <= 0) || (at[0].x >= w && at[1].x >= w)
                                   : OffScreen(at, width, height);
          if (off) continue;
        }
        engine::Color colour = g.color;
        colour.a *= c.alpha;
        AddQuad(into, at, r.x / aw, r.y / ah, (r.x + r.width) / aw, (r.y + r.height) / ah, colour, piece.box);
      }
    }
    Batch& into = batches_[piece.batch];
    if (into.vertices.size() == piece.first) {  // nothing of it on the screen
      if (into.pieces.empty()) batches_.pop_back();
      continue;
    }
    Place(piece);
  }
  lastSizes_.clear();
  for (Batch& b : batches_) {
    lastSizes_.push_back(b.vertices.size());
    CommandBuffer::DrawQuads draw{*b.texture, std::move(b.vertices), std::nullopt};
    if (!Unclipped(*b.clip)) draw.scissor = Scissor(*b.clip, scale, width, height);
    out.Draw(std::move(draw));
  }
  draws_ = batches_.size();
  globals_.clear();
}

}  // namespace keelson::render
