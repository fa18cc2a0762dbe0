#include "platform/ui/object.h"

#include "platform/ui/component.h"
#include "platform/ui/root.h"

namespace keelson::ui {

Root* Object::FindRoot() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  // Null while the object hangs in a tree whose top is not a Root.
  return dynamic_cast<Root*>(o);
}

void Object::RemoveFromParent() {
  if (parent_) parent_->RemoveChild(*this);
}

void Object::SetPosition(float x, float y) {
  x_ = x;
  y_ = y;
}

void Object::SetSize(float width, float height) {
  width = width < 0 ? 0 : width;
  height = height < 0 ? 0 : height;
  const float dw = width - width_, dh = height - height_;
  // The differences are taken after clamping, so a negative size on an already empty object
  // triggers no hook.
  if (dw == 0 && dh == 0) return;
  width_ = width;
  height_ = height;
  OnSizeChanged(dw, dh);
}

void Object::SetVisible(bool visible) {
  const bool shown = visible && !visible_;
  visible_ = visible;
  if (shown && dynamic_cast<Root*>(parent_)) parent_->BringToFront(*this);
}

void Object::SetTouchable(bool touchable) {
  if (touchable == touchable_) return;
  touchable_ = touchable;
  Root* root = FindRoot();
  if (!root) return;
  if (!touchable)
    root->Unlist(*this);
  else
    root->Relist(parent_ ? static_cast<Object&>(*parent_) : *this);
}

void Object::JoinRoot(Root&) {
  inputIndex_ = -1;
  inputReordered_ = false;
}

void Object::SetSortingOrder(int order) {
  sortingOrder_ = order;
  if (parent_) parent_->InvalidateOrder();
}

void Object::ApplyRelations(float dw, float dh) {
  // Summed in locals so that several anchors cause one SetSize. When the parent grows from 100 to
  // 140, dw is 40: Right adds 40 to x, CenterX 20, and Width adds 40 to the width.
  float x = x_, y = y_, w = width_, h = height_;
  for (Anchor a : relations_) {
    switch (a) {
      case Anchor::Left:
      case Anchor::Top:
        break;
      case Anchor::Right:
        x += dw;
        break;
      case Anchor::Bottom:
        y += dh;
        break;
      case Anchor::CenterX:
        x += dw / 2;
        break;
      case Anchor::CenterY:
        y += dh / 2;
        break;
      case Anchor::Width:
        w += dw;
        break;
      case Anchor::Height:
        h += dh;
        break;
    }
  }
  SetPosition(x, y);
  SetSize(w, h);
}

void Object::AddGear(Controller& controller, std::map<std::string, PageProperties> pages) {
  gears_.push_back({&controller, std::move(pages)});
  ApplyGear(controller);
}

void Object::ApplyGear(const Controller& controller) {
  for (const auto& g : gears_) {
    if (g.controller != &controller) continue;
    auto it = g.pages.find(controller.SelectedPage());
    // A page without an entry leaves the object as the previous page set it.
    if (it == g.pages.end()) continue;
    const PageProperties& p = it->second;
    if (p.visible) SetVisible(*p.visible);
    if (p.x || p.y) SetPosition(p.x.value_or(x_), p.y.value_or(y_));
    if (p.text) SetText(*p.text);
  }
}

Matrix Object::LocalMatrix() const {
  if (rotation_ == 0 && scaleX_ == 1 && scaleY_ == 1) return Matrix::Translate(x_, y_);
  const float px = pivotX_ * width_, py = pivotY_ * height_;
  // Read from the right: pivot to the origin, scale, rotate, move into place. A 100 by 50 object
  // at (10, 20), pivot (0.5, 0.5), scale 2, puts its top-left at (-40, -5).
  return Matrix::Translate(x_ + px, y_ + py) * Matrix::Rotate(rotation_) * Matrix::Scale(scaleX_, scaleY_) *
         Matrix::Translate(-px, -py);
}

bool Object::ParentToLocal(engine::Vector2 p, engine::Vector2& local) const {
  if (rotation_ == 0 && scaleX_ == 1 && scaleY_ == 1) {
    // The inverse of the translation applied as Matrix::Invert and Apply do it, to the bit, without
    // their divisions by a determinant of 1.
    local = {p.x + -0.0f * p.y + (0.0f * y_ - x_), -0.0f * p.x + p.y + (0.0f * x_ - y_)};
    return true;
  }
  Matrix inverse;
  if (!LocalMatrix().Invert(inverse)) return false;
  local = inverse.Apply(p);
  return true;
}

Matrix Object::RootMatrix() const {
  Matrix m = LocalMatrix();
  for (const Component* p = parent_; p; p = p->Parent()) {
    const engine::Vector2 offset = p->ChildOffset();
    m = p->LocalMatrix() * Matrix::Translate(offset.x, offset.y) * m;
  }
  return m;
}

engine::Vector2 Object::RootToLocal(engine::Vector2 rootPoint) const {
  Matrix inverse;
  // A point this far out fails the bounds check of the base HitTest.
  if (!RootMatrix().Invert(inverse)) return {-1e30f, -1e30f};
  return inverse.Apply(rootPoint);
}

engine::Vector2 Object::LocalToRoot(engine::Vector2 localPoint) const {
  return RootMatrix().Apply(localPoint);
}

Object* Object::HitTest(engine::Vector2 local) {
  if (!visible_ || !touchable_) return nullptr;
  return HitsItself(local) ? this : nullptr;
}

void Object::Draw(DrawList&, const Matrix&, float, const ClipRect&) const {}

// Each parent is read after the listeners have run, so the climb follows the tree as they left it.
// The object must be owned by a shared_ptr, or shared_from_this throws.
bool Object::Bubble(const std::shared_ptr<EventContext>& context) {
  bool any = false;
  // A listener may take objects out of the tree: hold each one while its listeners run.
  for (std::shared_ptr<Object> o = shared_from_this(); o && !context->Stopped();
       o = o->parent_ ? o->parent_->shared_from_this() : nullptr)
    any |= o->Dispatch(context, o.get());
  return any;
}

}  // namespace keelson::ui
