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
    const engine::Vector2 a = m.Apply({box.left * k, box.top * k}), b = m.Apply({box.right * k, box.bottom * k});
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right <= 0 || bottom <= 0 || left >= w || top >= h) return Landing::Off;
    return left >= 0 && top >= 0 && right <= w && bottom <= h ? Landing::Inside : Landing::Across;
  }
  const engine::Vector2 at[4] = {m.Apply({box.left * k, box.top * k}), m.Apply({box.right * k, box.top * k}),
                                 m.Apply({box.right * k, box.bottom * k}), m.Apply({box.left * k, box.bottom * k})};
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
    for (const PlacedGlyph& g : cached.layout.glyphs) {
      cached.inked.left = std::min(cached.inked.left, g.x), cached.inked.top = std::min(cached.inked.top, g.y);
      cached.inked.right = std::max(cached.inked.right, g.x + g.atlasRect.width);
      cached.inked.bottom = std::max(cached.inked.bottom, g.y + g.atlasRect.height);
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
  const size_t lookBack = std::min(batches_.size(), kBatchLookBack);
  for (size_t n = 0; n < lookBack; ++n) {
    Batch& b = batches_[batches_.size() - 1 - n];
    if (b.texture->get() == p.texture->get() && SameClip(*b.clip, *p.clip)) {
      b.pieces.push_back(piece);
      b.bounds = {std::min(b.bounds.left, p.box.left), std::min(b.bounds.top, p.box.top),
                  std::max(b.bounds.right, p.box.right), std::max(b.bounds.bottom, p.box.bottom)};
      return;
    }
    if (Overlap(b.bounds, p.box) && std::any_of(b.pieces.begin(), b.pieces.end(),
                                                [&](size_t q) { return Overlap(pieces_[q].box, p.box); }))
      break;
  }
  batches_.push_back({p.texture, p.clip, p.box, {piece}});
}

void ScreenPass::Record(const engine::DrawList& list, float scale, int width, int height,
                        CommandBuffer& out) {
  ++frame_;
  const auto& commands = list.Commands();
  // Every text first: laying one out may grow the glyph atlas, which moves every glyph's v.
  std::vector<const CachedLayout*> texts(commands.size(), nullptr);
  for (size_t i = 0; i < commands.size(); ++i)
    if (commands[i].kind == DrawCommand::Kind::Text) texts[i] = LayoutOf(commands[i], scale);
  std::erase_if(layouts_, [&](const auto& entry) { return entry.second.frame != frame_; });

  vertices_.clear();
  pieces_.clear();
  batches_.clear();
  for (size_t i = 0; i < commands.size(); ++i) {
    const DrawCommand& c = commands[i];
    if (c.clip.Empty()) continue;
    Piece piece{nullptr, &c.clip, {1e30f, 1e30f, -1e30f, -1e30f}, vertices_.size(), 0};
    if (c.kind == DrawCommand::Kind::Quad && !c.globalTexture.empty()) {
      auto [global, added] = globals_.try_emplace(c.globalTexture);
      if (added) global->second = engine::GlobalTextures::Get(c.globalTexture);
      if (!global->second) continue;
      piece.texture = &global->second;
      for (int k = 0; k < 4; ++k) {
        const engine::Vector2 at{c.corners[k].x * scale, c.corners[k].y * scale};
        AddVertex(at, {at.x / static_cast<float>(width), at.y / static_cast<float>(height)}, c.color, piece.box);
      }
    } else if (c.kind == DrawCommand::Kind::Quad) {
      if (!c.texture || c.texture->Width() <= 0 || c.texture->Height() <= 0) continue;
      piece.texture = &c.texture;
      const float tw = static_cast<float>(c.texture->Width()), th = static_cast<float>(c.texture->Height());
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
      // Glyph by glyph only where the text crosses an edge of the screen.
      const Landing lands = LandingOf(m, text->inked, k, width, height);
      if (lands == Landing::Off) continue;
      const bool crossesAnEdge = lands == Landing::Across;
      // Not turned, a line above or below the screen is passed over by its y alone.
      const bool upright = m.b == 0 && m.c == 0;
      const float h = static_cast<float>(height);
      for (const PlacedGlyph& g : text->layout.glyphs) {
        const engine::Rect& r = g.atlasRect;
        const float x0 = g.x * k, y0 = g.y * k, x1 = (g.x + r.width) * k, y1 = (g.y + r.height) * k;
        if (crossesAnEdge && upright) {
          const float top = m.d * y0 + m.ty, bottom = m.d * y1 + m.ty;
          if ((top <= 0 && bottom <= 0) || (top >= h && bottom >= h)) continue;
        }
        const float u0 = r.x / aw, u1 = (r.x + r.width) / aw, v0 = r.y / ah, v1 = (r.y + r.height) / ah;
        const engine::Vector2 at[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}),
                                       m.Apply({x0, y1})};
        if (crossesAnEdge && OffScreen(at, width, height)) continue;
        engine::Color colour = g.color;
        colour.a *= c.alpha;
        AddVertex(at[0], {u0, v0}, colour, piece.box);
        AddVertex(at[1], {u1, v0}, colour, piece.box);
        AddVertex(at[2], {u1, v1}, colour, piece.box);
        AddVertex(at[3], {u0, v1}, colour, piece.box);
      }
    }
    piece.count = vertices_.size() - piece.first;
    if (piece.count == 0) continue;
    pieces_.push_back(piece);
    Place(pieces_.size() - 1);
  }
  for (const Batch& b : batches_) {
    CommandBuffer::DrawQuads draw{*b.texture, {}, std::nullopt};
    size_t count = 0;
    for (size_t q : b.pieces) count += pieces_[q].count;
    draw.vertices.reserve(count);
    for (size_t q : b.pieces)
      draw.vertices.insert(draw.vertices.end(), vertices_.begin() + static_cast<ptrdiff_t>(pieces_[q].first),
                           vertices_.begin() + static_cast<ptrdiff_t>(pieces_[q].first + pieces_[q].count));
    if (!Unclipped(*b.clip)) draw.scissor = Scissor(*b.clip, scale, width, height);
    out.Draw(std::move(draw));
  }
  draws_ = batches_.size();
  globals_.clear();
}

}  // namespace keelson::render
