/*
 * Turns widget state into draw commands and touches into widget state. Images and loaders share
 * DrawItem, which cuts an item into quads; a text field keeps its parsed runs ready, so drawing
 * only copies them. Buttons and bars draw nothing themselves here: they look up children or a
 * controller by name and update them, and do without any that are absent. Sliders reuse the bar's
 * value handling.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace keelson::ui {
namespace {

engine::Color Tint(engine::Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

void AddQuad(DrawList& list, const std::shared_ptr<const engine::Texture>& texture, engine::Rect uv, float x0,
             float y0, float x1, float y1, engine::Color color, const Matrix& m, const ClipRect& clip) {
  // Empty boxes are dropped here, so the nine-slice code may pass collapsed slices.
  if (x1 <= x0 || y1 <= y0) return;
  DrawCommand q;
  q.texture = texture;
  q.uv = uv;
  // Corners run top left, top right, bottom right, bottom left in local space; Backdrop::Draw
  // keeps the same order.
  q.corners[0] = m.Apply({x0, y0});
  q.corners[1] = m.Apply({x1, y0});
  q.corners[2] = m.Apply({x1, y1});
  q.corners[3] = m.Apply({x0, y1});
  q.color = color;
  q.clip = clip;
  list.Add(std::move(q));
}

// Compares the object's bounds in root space. Merely touching an edge counts as outside: with a
// clip ending at 100, bounds starting at 100 are skipped.
bool OutsideClip(const Object& o, const Matrix& toRoot, const ClipRect& clip) {
  const ClipRect bounds = BoundsInRoot(o, toRoot);
  return bounds.right <= clip.left || bounds.left >= clip.right || bounds.bottom <= clip.top ||
         bounds.top >= clip.bottom;
}

}  // namespace

void DrawItem(DrawList& list, PackageItem* item, float width, float height, engine::Color color,
              const Matrix& toRoot, const ClipRect& clip) {
  if (!item) return;
  auto texture = item->Texture();
  if (!texture) return;  // still loading
  const ItemDescription& d = item->Description();
  // Without a region of its own, the item covers its whole texture.
  const engine::Rect r = d.rect.value_or(
      engine::Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())});
  if (!d.scale9 || (width == r.width && height == r.height)) {
    AddQuad(list, texture, r, 0, 0, width, height, color, toRoot, clip);
    return;
  }
  // Nine slices: corners keep their size, edges stretch one way, the centre both.
  const auto [l, t, rt, b] = *d.scale9;
  // With borders of 10 and a width of 100 the cuts are 0, 10, 90, 100. At width 15 they are 0, 10,
  // 10, 15: the inner max keeps them in order, the centre column vanishes and the right border is
  // squeezed to 5.
  const float xs[4] = {0, std::min(l, width), std::max(width - rt, std::min(l, width)), width};
  const float ys[4] = {0, std::min(t, height), std::max(height - b, std::min(t, height)), height};
  const float us[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
  const float vs[4] = {r.y, r.y + t, r.y + r.height - b, r.y + r.height};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      AddQuad(list, texture, {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, xs[col],
              ys[row], xs[col + 1], ys[row + 1], color, toRoot, clip);
}

void Image::Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const {
  if (OutsideClip(*this, toRoot, clip)) return;
  DrawItem(list, item_.get(), Width(), Height(), Tint(color_, alpha), toRoot, clip);
}

void Backdrop::Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const {
  if (OutsideClip(*this, toRoot, clip) || Width() <= 0 || Height() <= 0) return;
  DrawCommand q;
  // Only the texture's name goes into the command; no texture is looked up here.
  q.globalTexture = texture_;
  q.corners[0] = toRoot.Apply({0, 0});
  q.corners[1] = toRoot.Apply({Width(), 0});
  q.corners[2] = toRoot.Apply({Width(), Height()});
  q.corners[3] = toRoot.Apply({0, Height()});
  q.color = Tint(color_, alpha);
  q.clip = clip;
  list.Add(std::move(q));
}

std::vector<TextRun> ParseColourTags(const std::string& text, engine::Color base) {
  std::vector<TextRun> runs;
  std::vector<engine::Color> stack{base};
  std::string current;
  // Ends the run in the colour now on top of the stack, so it has to come before each push or pop.
  // "a[color=#ff0000]b[/color]c" gives a in the base colour, b in red and c in the base colour
  // again. The clear makes the moved-from string usable again.
  auto flush = [&] {
    if (!current.empty()) runs.push_back({std::move(current), stack.back()});
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 7, "[color=") == 0) {
      // A colour is at most 9 characters: look no further, so a long text of open tags stays linear.
      const size_t close = text.substr(i + 7, 10).find(']');
      if (close != std::string::npos) {
        if (auto c = ParseColour(std::string_view(text).substr(i + 7, close))) {
          flush();
          stack.push_back(*c);
          i += 7 + close + 1;
          continue;
        }
      }
    } else if (text.compare(i, 8, "[/color]") == 0 && stack.size() > 1) {
      flush();
      stack.pop_back();
      i += 8;
      continue;
    }
    current += text[i++];
  }
  flush();
  return runs;
}

void TextField::SetText(const std::string& text) {
  text_ = text;
  Parse();
}

void TextField::SetColor(engine::Color color) {
  color_ = color;
  Parse();
}

// Joins the runs into one string and records each colour as a half-open range of byte offsets:
// "ab" then "cde" give 0..2 and 2..5. Changes to text or colour must come through here, as Draw
// reads only the results.
void TextField::Parse() {
  runs_ = DisplayedRuns();
  plain_.clear();
  spans_.clear();
  for (const auto& run : runs_) {
    spans_.push_back({plain_.size(), plain_.size() + run.text.size(), run.color});
    plain_ += run.text;
  }
}

void TextField::Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const {
  if (plain_.empty() || OutsideClip(*this, toRoot, clip)) return;
  DrawCommand t;
  t.kind = DrawCommand::Kind::Text;
  t.corners[0] = toRoot.Apply({0, 0});
  t.color = color_;
  t.clip = clip;
  t.text = plain_;
  t.spans = spans_;
  t.transform = toRoot;
  t.fontSize = fontSize_;
  t.wrapWidth = wrap_ ? Width() : 0;
  // Passed separately, because the spans carry colours of their own that tinting the base colour
  // would not fade.
  t.alpha = alpha;
  t.boxWidth = Width();
  t.boxHeight = Height();
  t.align = align_;
  t.verticalAlign = verticalAlign_;
  list.Add(std::move(t));
}

Button::Button() {
  On(kTouchBegin, [this](const std::shared_ptr<EventContext>& e) {
    // A second finger is neither captured nor remembered, so its moves and release fail the id
    // checks below.
    if (pressedBy_ >= 0) return;  // one finger presses it at a time
    e->CaptureTouch();
    pressedBy_ = e->touchId;
    pressedOver_ = true;
    ShowState();
  });
  // Off the button a release would not click it, so it does not look pressed there.
  On(kTouchMove, [this](const std::shared_ptr<EventContext>& e) {
    if (e->touchId != pressedBy_) return;
    pressedOver_ = HitTest(RootToLocal(e->position)) != nullptr;
    ShowState();
  });
  On(kTouchEnd, [this](const std::shared_ptr<EventContext>& e) {
    if (e->touchId != pressedBy_) return;
    // Clearing the id is enough to end the press: Pressed() needs both it and pressedOver_.
    pressedBy_ = -1;
    ShowState();
  });
  On(kClick, [this](const std::shared_ptr<EventContext>&) {
    if (changeStateOnClick_) SetSelected(!selected_);
  });
}

void Button::SetText(const std::string& title) {
  title_ = title;
  if (Object* t = GetChild("title")) t->SetText(title);
}

void Button::SetSelected(bool selected) {
  selected_ = selected;
  ShowState();
}

void Button::ShowState() {
  // A selected toggle stays "down" whether or not a finger holds it.
  if (Controller* c = GetController("button")) c->SetSelectedPage(selected_ || Pressed() ? "down" : "up");
}

void ProgressBar::SetMin(double v) {
  min_ = v;
  Update();
}
void ProgressBar::SetMax(double v) {
  max_ = v;
  Update();
}
void ProgressBar::SetValue(double v) {
  value_ = v;
  Update();
}

double ProgressBar::Fraction() const {
  // Written as a negation so that a NaN limit also gives 0, as does an infinite or NaN value.
  // Otherwise min 50, max 150 and value 75 give 0.25.
  if (!(max_ > min_) || !std::isfinite(value_)) return 0;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
}

std::string ProgressBar::Text() const {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(Fraction() * 100)));
  return text;
}

void ProgressBar::Update() {
  if (Object* bar = GetChild("bar")) {
    // The bar's width at the first update is taken as full size and kept, since the next line
    // overwrites it. A bar 200 wide at 0.25 becomes 50, and later updates still scale from 200.
    if (barFullWidth_ < 0) barFullWidth_ = bar->Width();
    bar->SetSize(static_cast<float>(barFullWidth_ * Fraction()), bar->Height());
  }
  if (Object* title = GetChild("title")) title->SetText(Text());
}

Slider::Slider() {
  On(kTouchBegin, [this](const std::shared_ptr<EventContext>& e) {
    e->CaptureTouch();
    SetFromPoint(e->position);
  });
  On(kTouchMove, [this](const std::shared_ptr<EventContext>& e) { SetFromPoint(e->position); });
}

void Slider::SetFromPoint(engine::Vector2 rootPoint) {
  // Guards the division below. On a slider 200 wide ranging 0 to 100, a touch at local x 50 sets
  // 25; touches past either end are held to it.
  if (Width() <= 0) return;
  const double f = std::clamp(static_cast<double>(RootToLocal(rootPoint).x / Width()), 0.0, 1.0);
  const double v = Min() + (Max() - Min()) * f;
  // An unchanged value raises no event. Otherwise the value is set before dispatch, so listeners
  // already read the new one; SetValue called from code dispatches nothing.
  if (v == Value()) return;
  SetValue(v);
  DispatchEvent(kChanged, EventData(v));
}

void Loader::SetUrl(const std::string& url) {
  url_ = url;
  PackageItem* item = PackageRegistry::Main().ItemByAddress(url);
  // Shares ownership, so the item outlives its removal from the registry while shown here.
  item_ = item ? item->shared_from_this() : nullptr;
}

void Loader::Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const {
  if (OutsideClip(*this, toRoot, clip)) return;
  DrawItem(list, item_.get(), Width(), Height(), engine::Color{1, 1, 1, alpha}, toRoot, clip);
}

}  // namespace keelson::ui
