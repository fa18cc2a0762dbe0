#pragma once
// The UI's leaf and composite widgets. Images draw a package item's region (nine-slice when the item
// has borders and is drawn at another size); text fields hold text whose colour tags
// ("[color=#ff0000]red[/color]", nested) are parsed into runs, drawn in one line per line break or
// wrapped at the field's width, aligned in the field's box (left and top unless set); buttons have a title,
// click listeners and a selected state: push buttons by default (their controller "button" shows "down"
// while a finger holds them and is over them, "up" otherwise), toggles that a click selects and
// deselects when ChangeStateOnClick is set (shown "down" while selected); progress bars have
// min, max, value and a title showing the percentage; sliders are progress bars that a drag sets; loaders
// show an image by "ui://" address. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/package.h"

namespace keelson::ui {

class Image : public Object {
 public:
  void SetItem(std::shared_ptr<PackageItem> item) { item_ = std::move(item); }
  PackageItem* Item() const { return item_.get(); }
  engine::Color Color() const { return color_; }
  void SetColor(engine::Color color) { color_ = color; }
  void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const override;

 private:
  std::shared_ptr<PackageItem> item_;
  engine::Color color_{1, 1, 1, 1};
};

struct TextRun {
  std::string text;
  engine::Color color;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};
// Unknown or unbalanced tags stay in the text as written.
std::vector<TextRun> ParseColourTags(const std::string& text, engine::Color base);

class TextField : public Object {
 public:
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  const std::vector<TextRun>& Runs() const { return runs_; }
  engine::Color Color() const { return color_; }
  void SetColor(engine::Color color);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool wrap) { wrap_ = wrap; }
  TextAlign Align() const { return align_; }
  void SetAlign(TextAlign align) { align_ = align; }
  ui::VerticalAlign VerticalAlign() const { return verticalAlign_; }
  void SetVerticalAlign(ui::VerticalAlign align) { verticalAlign_ = align; }
  void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const override;

 protected:
  // What is drawn: the text's colour runs here; input text draws its own (a mask, a prompt, a caret).
  virtual std::vector<TextRun> DisplayedRuns() const { return ParseColourTags(text_, color_); }
  // Takes DisplayedRuns() again, after whatever they are made of has changed.
  void Parse();

 private:
  std::string text_;
  std::vector<TextRun> runs_;
  std::string plain_;
  std::vector<TextSpan> spans_;
  engine::Color color_{1, 1, 1, 1};
  float fontSize_ = 12;
  bool wrap_ = false;
  TextAlign align_ = TextAlign::Left;
  ui::VerticalAlign verticalAlign_ = ui::VerticalAlign::Top;
};

class Button : public Component {
 public:
  Button();
  std::string Text() const override { return title_; }
  void SetText(const std::string& title) override;
  std::string Title() const { return title_; }
  void SetTitle(const std::string& title) { SetText(title); }
  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  bool ChangeStateOnClick() const { return changeStateOnClick_; }
  void SetChangeStateOnClick(bool on) { changeStateOnClick_ = on; }
  bool Pressed() const { return pressedBy_ >= 0 && pressedOver_; }
  uint64_t OnClick(EventListener listener) { return On(kClick, std::move(listener)); }

 private:
  void ShowState();

  std::string title_;
  bool selected_ = false;
  bool changeStateOnClick_ = false;
  int32_t pressedBy_ = -1;  // the touch holding the button
  bool pressedOver_ = false;
};

class ProgressBar : public Component {
 public:
  double Min() const { return min_; }
  double Max() const { return max_; }
  double Value() const { return value_; }
  void SetMin(double v);
  void SetMax(double v);
  void SetValue(double v);
  // (value - min) / (max - min), held to 0..1; 0 when the range is empty.
  double Fraction() const;
  std::string Text() const override;
  void SetText(const std::string&) override {}

 protected:
  void Update();

 private:
  double min_ = 0, max_ = 100, value_ = 0;
  float barFullWidth_ = -1;
};

class Slider : public ProgressBar {
 public:
  Slider();

 private:
  void SetFromPoint(engine::Vector2 rootPoint);
};

class Loader : public Object {
 public:
  const std::string& Url() const { return url_; }
  // Finds the item in the main package registry; an unknown address shows nothing.
  void SetUrl(const std::string& url);
  PackageItem* Item() const { return item_.get(); }
  void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const override;

 private:
  std::string url_;
  std::shared_ptr<PackageItem> item_;
};

// What the cameras drew behind the box, from a global shader texture that holds a copy of their picture
// ("_GrabBlurTexture", the blurred one, unless named), tinted by its colour; nothing while no such
// texture is set.
class Backdrop : public Object {
 public:
  const std::string& GlobalTexture() const { return texture_; }
  void SetGlobalTexture(std::string name) { texture_ = std::move(name); }
  engine::Color Color() const { return color_; }
  void SetColor(engine::Color color) { color_ = color; }
  void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const override;

 private:
  std::string texture_ = "_GrabBlurTexture";
  engine::Color color_{1, 1, 1, 1};
};

// Appends the quads of `item` over a w x h box.
void DrawItem(DrawList& list, PackageItem* item, float width, float height, engine::Color color,
              const Matrix& toRoot, const ClipRect& clip);

}  // namespace keelson::ui
