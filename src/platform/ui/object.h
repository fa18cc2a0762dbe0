#pragma once
// UI objects: the display tree. Every object has a position (its top-left, in its parent's
// coordinates, y down), a size, a scale and a rotation about its pivot (a fraction of the size), an
// alpha, visibility, touchability and a sorting order among its siblings (higher draws on top, equal
// orders keep the order of adding). Objects are shared: the parent holds its children, scripts hold
// what they use; a removed object stays usable and can be added again.
//
// Relations anchor an object to its parent: when the parent's size changes by (dw, dh), "right"
// keeps the distance to the right edge (x += dw), "centerX" the distance to the centre (x += dw/2),
// "width" the distance of both edges (width += dw); "left"/"top" keep the default. The same
// vertically. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/events.h"
#include "platform/ui/package_description.h"

namespace keelson::ui {

class Component;
class Controller;
class Root;

class Object : public EventDispatcher, public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  ~Object() override = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Component* Parent() const { return parent_; }
  Root* FindRoot();
  void RemoveFromParent();

  float X() const { return x_; }
  float Y() const { return y_; }
  void SetPosition(float x, float y);
  void SetX(float x) { SetPosition(x, y_); }
  void SetY(float y) { SetPosition(x_, y); }
  engine::Vector2 Position() const { return {x_, y_}; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetSize(float width, float height);
  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }
  void SetScale(float x, float y) { scaleX_ = x, scaleY_ = y; }
  float Rotation() const { return rotation_; }
  void SetRotation(float degrees) { rotation_ = degrees; }
  engine::Vector2 Pivot() const { return {pivotX_, pivotY_}; }
  void SetPivot(float x, float y) { pivotX_ = x, pivotY_ = y; }
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha; }
  bool Visible() const { return visible_; }
  // A screen, window or dialog on the root that is shown comes to the front of those of its sorting
  // order: what is shown later is drawn above and hit first.
  void SetVisible(bool visible);
  bool Touchable() const { return touchable_; }
  void SetTouchable(bool touchable);
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);

  // Whether a touch on it takes the keyboard's focus (input text).
  virtual bool Focusable() const { return false; }

  // Text of text fields, titles of buttons and bars; empty for the rest.
  virtual std::string Text() const { return {}; }
  virtual void SetText(const std::string&) {}

  void AddRelation(Anchor anchor) { relations_.push_back(anchor); }
  void ClearRelations() { relations_.clear(); }

  // Per-page properties under a controller of the owning component.
  void AddGear(Controller& controller, std::map<std::string, PageProperties> pages);
  void ApplyGear(const Controller& controller);

  // The transform from this object's coordinates into its parent's.
  Matrix LocalMatrix() const;
  // A point of the parent's (where the children are drawn from) in this object's coordinates; false
  // when the transform has no inverse (scaled to nothing).
  bool ParentToLocal(engine::Vector2 parentPoint, engine::Vector2& local) const;
  // From this object's coordinates into the root's (through every parent and scroll offset).
  Matrix RootMatrix() const;
  engine::Vector2 RootToLocal(engine::Vector2 rootPoint) const;
  engine::Vector2 LocalToRoot(engine::Vector2 localPoint) const;

  // The object hit at `local` (this object's coordinates) or null: visible, touchable, inside.
  virtual Object* HitTest(engine::Vector2 local);
  bool Inside(engine::Vector2 local) const {
    return local.x >= 0 && local.y >= 0 && local.x < width_ && local.y < height_;
  }
  // Whether a touch at `local` that hits none of its children hits the object itself.
  bool HitsItself(engine::Vector2 local) const { return hitsOutside_ || Inside(local); }
  virtual Component* AsComponent() { return nullptr; }
  // Appends this object's draw commands; `toRoot` is RootMatrix(), `alpha` the product above.
  virtual void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const;
  // Objects in this subtree, itself included.
  virtual size_t CountObjects() const { return 1; }

  // Bubbles `context` from this object up to the root, honouring StopPropagation; returns whether
  // any listener ran.
  bool Bubble(const std::shared_ptr<EventContext>& context);

 protected:
  virtual void OnSizeChanged(float /*dw*/, float /*dh*/) {}
  // Touches outside it that hit nothing else hit it too (a modal window).
  bool HitsOutside() const { return hitsOutside_; }
  void SetHitsOutside(bool on) { hitsOutside_ = on; }
  void ApplyRelations(float dw, float dh);

 private:
  friend class Component;
  friend class Root;
  // Entering or leaving the tree of `root`: components register with it what the frame lays out; an
  // object joins unlisted in its touch order.
  virtual void JoinRoot(Root&);
  virtual void LeaveRoot(Root&) {}
  struct GearBinding {
    const Controller* controller;
    std::map<std::string, PageProperties> pages;
  };

  std::string name_;
  Component* parent_ = nullptr;
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, pivotX_ = 0, pivotY_ = 0, alpha_ = 1;
  bool visible_ = true, touchable_ = true, hitsOutside_ = false;
  int sortingOrder_ = 0;
  // The root's touch order: this object's place in it (-1: not listed), and whether the order of its
  // children there is out of date.
  int inputIndex_ = -1;
  bool inputReordered_ = false;
  std::vector<Anchor> relations_;
  std::vector<GearBinding> gears_;
};

}  // namespace keelson::ui
