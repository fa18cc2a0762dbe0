/*
 * Implements the container node of the UI tree, together with the controllers that switch its
 * children between pages. A component holds its children by shared pointer, and each child points
 * back through parent_, so every path that detaches a child also clears that pointer. children_
 * keeps insertion order, while drawing and hit testing go through a cached order sorted by sorting
 * order, which must be marked invalid whenever children_ changes. Under a root, additions,
 * removals and order changes are also reported to it, so that its own lists match the tree.
 */
#include "platform/ui/component.h"

#include <algorithm>

#include "platform/ui/root.h"
#include "platform/ui/scroll_pane.h"

namespace keelson::ui {

Controller::Controller(Component& owner, std::string name, std::vector<std::string> pages)
    : owner_(&owner), name_(std::move(name)), pages_(std::move(pages)) {}

// Gives an empty string when the selection is outside the page list, as with a controller that has
// no pages.
std::string Controller::SelectedPage() const {
  return selected_ >= 0 && selected_ < static_cast<int>(pages_.size()) ? pages_[selected_] : std::string();
}

int Controller::PageIndex(std::string_view page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == page) return static_cast<int>(i);
  return -1;
}

bool Controller::SetSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  const bool changed = index != selected_;
  selected_ = index;
  // Gears are applied even when the index is unchanged, so selecting the current page again
  // refreshes the children. Listeners are told afterwards, and only of a real change, so they see
  // the children already updated.
  if (owner_) owner_->ApplyController(*this);
  if (changed) DispatchEvent(kChanged, EventData(static_cast<double>(index)));
  return true;
}

// An unknown page becomes -1, which SetSelectedIndex rejects, leaving the selection as it was.
bool Controller::SetSelectedPage(std::string_view page) { return SetSelectedIndex(PageIndex(page)); }

Component::Component() = default;

Component::~Component() {
  for (auto& c : children_) c->parent_ = nullptr;
  // Controllers are shared and may outlive the component; a null owner_ makes SetSelectedIndex
  // skip the gears.
  for (auto& c : controllers_) c->owner_ = nullptr;
}

Object& Component::AddChild(std::shared_ptr<Object> child) {
  return AddChildAt(std::move(child), children_.size());
}

// The child must not be null. The index counts positions after the child has left its old parent:
// moving A to 2 in [A, B, C] gives [B, C, A].
Object& Component::AddChildAt(std::shared_ptr<Object> child, size_t index) {
  Object& ref = *child;
  // The walk up from this component runs before anything is changed, so a rejected child stays
  // where it was.
  for (const Object* p = this; p; p = p->Parent())
    if (p == &ref)
      throw std::invalid_argument("a UI object cannot become a child of itself or of its children");
  if (ref.parent_) ref.parent_->RemoveChild(ref);
  ref.parent_ = this;
  // The clamp is needed when AddChild is given a child already here: its size was taken before the
  // removal and is now one too large.
  children_.insert(children_.begin() + std::min(index, children_.size()), std::move(child));
  orderValid_ = false;
  if (Root* root = FindRoot()) {
    ref.JoinRoot(*root);
    root->Relist(*this);
  }
  return ref;
}

void Component::BringToFront(Object& child) {
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end() || it + 1 == children_.end()) return;
  // The other children keep their relative order. A sibling with a higher sorting order is still
  // drawn above this child.
  std::rotate(it, it + 1, children_.end());
  InvalidateOrder();
}

void Component::InvalidateOrder() {
  orderValid_ = false;
  if (Root* root = FindRoot()) root->Relist(*this);
}

void Component::RemoveChild(Object& child) {
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return;
  // This copy keeps the child alive past the erase, so that parent_ can still be cleared.
  auto keep = *it;
  if (Root* root = FindRoot()) {
    root->Unlist(*keep);
    keep->LeaveRoot(*root);
  }
  children_.erase(it);
  keep->parent_ = nullptr;
  orderValid_ = false;
}

void Component::RemoveChildren() {
  if (Root* root = FindRoot())
    for (auto& c : children_) {
      root->Unlist(*c);
      c->LeaveRoot(*root);
    }
  auto children = std::move(children_);
  children_.clear();
  for (auto& c : children) c->parent_ = nullptr;
  orderValid_ = false;
}

Object* Component::GetChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

// Each dot steps one level down: "a.b" finds a here, then b inside it. The result is null if a
// name is missing or an object before the last is not a component.
Object* Component::GetChildByPath(std::string_view path) const {
  const Component* at = this;
  while (true) {
    const size_t dot = path.find('.');
    Object* child = at->GetChild(path.substr(0, dot));
    if (!child || dot == std::string_view::npos) return child;
    at = dynamic_cast<Component*>(child);
    if (!at) return nullptr;
    path.remove_prefix(dot + 1);
  }
}

int Component::ChildIndex(const Object& child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &child) return static_cast<int>(i);
  return -1;
}

Controller& Component::AddController(std::string name, std::vector<std::string> pages) {
  controllers_.push_back(std::make_shared<Controller>(*this, std::move(name), std::move(pages)));
  return *controllers_.back();
}

Controller* Component::GetController(std::string_view name) const {
  for (const auto& c : controllers_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

ScrollPane& Component::EnableScrolling() {
  if (!scrollPane_) {
    scrollPane_ = std::make_unique<ScrollPane>(*this);
    // A component already under a root has to be added to the layout here, since its JoinRoot has
    // already run.
    if (Root* root = FindRoot()) root->AddToLayout(*this);
  }
  return *scrollPane_;
}

void Component::LayoutStep(float dt) {
  if (scrollPane_) scrollPane_->Update(dt);
}

void Component::JoinRoot(Root& root) {
  Object::JoinRoot(root);
  if (NeedsLayout()) root.AddToLayout(*this);
  for (auto& c : children_) c->JoinRoot(root);
}

void Component::LeaveRoot(Root& root) {
  if (NeedsLayout()) root.RemoveFromLayout(*this);
  for (auto& c : children_) c->LeaveRoot(root);
}

engine::Vector2 Component::ChildOffset() const {
  if (!scrollPane_) return {0, 0};
  return {-scrollPane_->PosX(), -scrollPane_->PosY()};
}

void Component::ApplyController(const Controller& controller) {
  for (auto& c : children_) c->ApplyGear(controller);
}

void Component::OnSizeChanged(float dw, float dh) {
  for (auto& c : children_) c->ApplyRelations(dw, dh);
}

const std::vector<Object*>& Component::DrawOrder() const {
  if (!orderValid_) {
    order_.clear();
    for (const auto& c : children_) order_.push_back(c.get());
    // The stable sort keeps child order among equals: sorting orders 0, 5, 0 draw the first child,
    // the third, then the second.
    std::stable_sort(order_.begin(), order_.end(),
                     [](const Object* a, const Object* b) { return a->SortingOrder() < b->SortingOrder(); });
    orderValid_ = true;
  }
  return order_;
}

// The root finds the same hit from its touch order (Root::HitTest); keep the two in step.
Object* Component::HitTest(engine::Vector2 local) {
  if (!Visible() || !Touchable()) return nullptr;
  if (!ClipsOut(local)) {
    const engine::Vector2 offset = ChildOffset();
    const engine::Vector2 inner{local.x - offset.x, local.y - offset.y};
    const auto& order = DrawOrder();
    // Walks backwards so that the child drawn last, on top, gets the first chance at the point.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Object* child = *it;
      if (!child->Visible() || !child->Touchable()) continue;
      engine::Vector2 at;
      if (!child->ParentToLocal(inner, at)) continue;
      if (Object* hit = child->HitTest(at)) return hit;
    }
  }
  return HitsItself(local) ? this : nullptr;
}

// Takes all four corners because a rotated object's extremes can lie at any of them. A 100 by 50
// object turned a quarter gives a box 50 wide and 100 high.
ClipRect BoundsInRoot(const Object& object, const Matrix& toRoot) {
  const engine::Vector2 corners[4] = {toRoot.Apply({0, 0}), toRoot.Apply({object.Width(), 0}),
                                      toRoot.Apply({object.Width(), object.Height()}),
                                      toRoot.Apply({0, object.Height()})};
  ClipRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const auto& p : corners) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

void Component::Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const {
  ClipRect inner = clip;
  if (clip_ || scrollPane_) {
    // The bounds use toRoot without the scroll offset, so the clip window stays put while the
    // content moves beneath it.
    inner = clip.Intersect(BoundsInRoot(*this, toRoot));
    if (inner.Empty()) return;
  }
  const engine::Vector2 offset = ChildOffset();
  const Matrix base = toRoot * Matrix::Translate(offset.x, offset.y);
  for (const Object* child : DrawOrder()) {
    if (!child->Visible() || child->Alpha() <= 0) continue;
    child->Draw(list, base * child->LocalMatrix(), alpha * child->Alpha(), inner);
  }
}

size_t Component::CountObjects() const {
  size_t n = 1;
  for (const auto& c : children_) n += c->CountObjects();
  return n;
}

// Measured from the origin, so children at negative positions never enlarge it. A visible child at
// x 40, 100 wide at scale 0.5, reaches 90.
engine::Vector2 Component::ContentExtent() const {
  engine::Vector2 e{0, 0};
  for (const auto& c : children_) {
    if (!c->Visible()) continue;
    e.x = std::max(e.x, c->X() + c->Width() * c->ScaleX());
    e.y = std::max(e.y, c->Y() + c->Height() * c->ScaleY());
  }
  return e;
}

}  // namespace keelson::ui
