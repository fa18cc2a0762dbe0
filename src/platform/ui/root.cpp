#include "platform/ui/root.h"

#include <algorithm>
#include <limits>

namespace keelson::ui {
namespace {

constexpr int kPopupOrder = std::numeric_limits<int>::max() / 2;

bool Contains(const Object& ancestor, const Object* o) {
  for (; o; o = o->Parent())
    if (o == &ancestor) return true;
  return false;
}

int Depth(const Object& o) {
  int depth = 0;
  for (const Object* p = o.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

Root::Root() { SetName("root"); }

void Root::SetContentScale(float designWidth, float designHeight, float screenWidth, float screenHeight) {
  (void)designWidth;  // matched by height: the width follows the screen's shape
  // A design height of 1000 on a 1500 by 3000 screen gives scale 3 and a root of 500 by 1000. A
  // zero height falls back to 1, which avoids dividing by zero below.
  scale_ = designHeight > 0 && screenHeight > 0 ? screenHeight / designHeight : 1;
  SetSize(screenWidth / scale_, screenHeight / scale_);
}

// The tree's own walk (Component::HitTest) in one loop: the touch order from the top down is the
// walk's order, each entry's point comes from its parent's as the walk computes it, and what the walk
// skips (hidden, not invertible, clipped out) blocks the entries below it the same way.
Object* Root::HitTest(engine::Vector2 local) {
  RepairInput();
  ++hits_;
  for (size_t i = input_.size(); i-- > 0;) {
    if (Resolve(i, local) == Reach::Blocked) continue;
    const InputEntry& e = input_[i];
    if (e.object->HitsItself(e.local)) return e.object;
  }
  return nullptr;
}

Root::Reach Root::Resolve(size_t entry, engine::Vector2 rootPoint) {
  InputEntry& e = input_[entry];
  if (e.hit == hits_) return e.reach;
  e.hit = hits_;
  e.reach = Reach::Blocked;
  Object& o = *e.object;
  if (!o.Visible()) return e.reach;
  if (e.parent == kNoParent) {
    e.local = rootPoint;
  } else {
    if (Resolve(e.parent, rootPoint) != Reach::Open) return e.reach;
    if (!o.ParentToLocal(input_[e.parent].inner, e.local)) return e.reach;
  }
  e.reach = Reach::Open;
  if (const Component* c = e.component) {
    if (c->ClipsOut(e.local)) {
      e.reach = Reach::ChildrenClipped;
    } else {
      const engine::Vector2 offset = c->ChildOffset();
      e.inner = {e.local.x - offset.x, e.local.y - offset.y};
    }
  }
  return e.reach;
}

size_t Root::InputCount() {
  RepairInput();
  return input_.size();
}

void Root::Unlist(Object& object) {
  if (object.inputIndex_ < 0) return;
  const size_t first = static_cast<size_t>(object.inputIndex_);
  const int depth = input_[first].depth;
  for (size_t i = first; i < input_.size() && (i == first || input_[i].depth > depth); ++i) {
    if (Object* o = input_[i].object) o->inputIndex_ = -1;
    input_[i].object = nullptr;
  }
  inputStale_ = true;
}

void Root::Relist(Object& object) {
  object.inputReordered_ = true;
  inputStale_ = true;
}

void Root::ListOne(Object& object, int depth) {
  const auto index = static_cast<uint32_t>(relisted_.size());
  lastAtDepth_.resize(static_cast<size_t>(depth) + 1);
  lastAtDepth_[depth] = index;
  InputEntry& e = relisted_.emplace_back();
  e.object = &object;
  e.component = object.AsComponent();
  e.depth = depth;
  e.parent = depth > 0 ? lastAtDepth_[depth - 1] : kNoParent;
  object.inputIndex_ = static_cast<int>(index);
  object.inputReordered_ = false;
}

void Root::ListNew(Object& object, int depth) {
  ListOne(object, depth);
  if (Component* c = relisted_.back().component)
    for (Object* child : c->DrawOrder())
      if (child->Touchable()) ListNew(*child, depth + 1);
}

size_t Root::Keep(size_t entry) {
  const InputEntry e = input_[entry];
  const bool reordered = e.object->inputReordered_;
  ListOne(*e.object, e.depth);
  size_t end = entry + 1;
  if (reordered && e.component) {
    // The children's parts move whole; only what joined since is walked.
    for (Object* child : e.component->DrawOrder()) {
      if (!child->Touchable()) continue;
      if (child->inputIndex_ >= 0)
        Keep(static_cast<size_t>(child->inputIndex_));
      else
        ListNew(*child, e.depth + 1);
    }
    while (end < input_.size() && input_[end].depth > e.depth) ++end;
    return end;
  }
  while (end < input_.size() && input_[end].depth > e.depth) end = input_[end].object ? Keep(end) : end + 1;
  return end;
}

// One pass over the list into the next: unlisted entries drop out, a component whose children changed
// order lists their parts in the new order, the rest keep their places.
void Root::RepairInput() {
  if (!inputStale_) return;
  relisted_.clear();
  if (inputIndex_ >= 0)
    Keep(0);
  else if (Touchable())
    ListNew(*this, 0);
  std::swap(input_, relisted_);
  inputStale_ = false;
}

void Root::CancelClick(int32_t touchId) {
  auto it = touches_.find(touchId);
  if (it != touches_.end()) it->second.clickCancelled = true;
}

void Root::Touch(TouchPhase phase, int32_t touchId, engine::Vector2 screen) {
  const engine::Vector2 at = ScreenToRoot(screen);
  if (phase == TouchPhase::Stationary) return;
  if (phase == TouchPhase::Began) {
    if (touches_.contains(touchId)) return;  // a begin without an end: keep the first
    Begin(touchId, at);
    return;
  }
  auto it = touches_.find(touchId);
  if (it == touches_.end()) return;
  auto context = std::make_shared<EventContext>();
  context->touchId = touchId;
  context->position = at;
  if (phase == TouchPhase::Moved) {
    context->type = kTouchMove;
    SendToCaptured(it->second, context);
    return;
  }
  TouchState touch = std::move(it->second);
  touches_.erase(it);
  context->type = kTouchEnd;
  context->cancelled = phase == TouchPhase::Canceled;
  SendToCaptured(touch, context);
  auto target = touch.downTarget.lock();
  if (!target || context->cancelled || touch.clickCancelled) return;
  Object* under = HitTest(at);
  if (!Contains(*target, under)) return;
  auto click = std::make_shared<EventContext>();
  click->type = kClick;
  click->initiator = target.get();
  click->initiatorRef = target;
  click->touchId = touchId;
  click->position = at;
  target->Bubble(click);
}

bool Root::TookTouch(int32_t touchId) const {
  auto it = touches_.find(touchId);
  return it != touches_.end() && it->second.took;
}

void Root::Begin(int32_t touchId, engine::Vector2 at) {
  Object* hit = HitTest(at);
  // Popups close on a touch that begins outside every one of them.
  std::erase_if(popups_, [](const std::weak_ptr<Object>& p) { return p.expired() || !p.lock()->Parent(); });
  if (!popups_.empty() && std::none_of(popups_.begin(), popups_.end(), [&](const std::weak_ptr<Object>& p) {
        return Contains(*p.lock(), hit);
      })) {
    auto popups = std::move(popups_);
    popups_.clear();
    for (auto& p : popups)
      if (auto o = p.lock()) o->RemoveFromParent();
    hit = HitTest(at);
  }
  TouchState& touch = touches_[touchId];
  SetFocus(hit && hit->Focusable() ? hit->shared_from_this() : nullptr);
  if (!hit) return;
  touch.downTarget = hit->weak_from_this();
  touch.took = hit != this;
  auto context = std::make_shared<EventContext>();
  context->type = kTouchBegin;
  context->initiator = hit;
  context->initiatorRef = hit->weak_from_this();
  context->touchId = touchId;
  context->position = at;
  for (std::shared_ptr<Object> o = hit->shared_from_this(); o && !context->Stopped();
       o = o->Parent() ? o->Parent()->shared_from_this() : nullptr) {
    o->Dispatch(context, o.get());
    if (context->CaptureRequested()) {
      touch.captured.push_back(o);
      context->ClearCapture();
    }
  }
}

void Root::SendToCaptured(TouchState& touch, const std::shared_ptr<EventContext>& context) {
  const auto captured = touch.captured;
  for (const auto& weak : captured)
    if (auto o = weak.lock()) o->Dispatch(context, o.get());
}

bool Root::SetFocus(const std::shared_ptr<Object>& object) {
  if (object && !object->Focusable()) return false;
  auto old = focus_.lock();
  if (old == object) return true;
  // Stored before the events go out, so a handler that asks for the focus sees the new state.
  focus_ = object;
  // Each is told on its own: focus moving is no event of the objects above.
  if (old) old->DispatchEvent(kFocusOut);
  if (object) object->DispatchEvent(kFocusIn);
  return true;
}

void Root::KeyDown(const std::string& key) {
  if (auto focus = FocusInTree()) focus->DispatchEvent(kKeyDown, EventData(key));
}

void Root::TextInput(const std::string& text) {
  if (auto focus = FocusInTree()) focus->DispatchEvent(kTextInput, EventData(text));
}

std::shared_ptr<Object> Root::FocusInTree() {
  auto focus = focus_.lock();
  if (focus && focus->FindRoot() != this) SetFocus(nullptr);  // taken out of the tree: typing goes nowhere
  return focus_.lock();
}

void Root::ShowPopup(std::shared_ptr<Object> popup) {
  popup->SetSortingOrder(kPopupOrder);
  popups_.push_back(popup);
  AddChild(std::move(popup));
}

void Root::HidePopup(Object& popup) {
  std::erase_if(popups_, [&](const std::weak_ptr<Object>& p) { return p.lock().get() == &popup; });
  popup.RemoveFromParent();
}

void Root::AddToLayout(Component& component) {
  layout_.push_back({&component, Depth(component)});
  layoutSorted_ = false;
}

void Root::RemoveFromLayout(Component& component) {
  for (auto& e : layout_)
    if (e.component == &component) e.component = nullptr;
  if (!layingOut_) CompactLayout();
}

size_t Root::LayoutCount() const {
  return std::count_if(layout_.begin(), layout_.end(), [](const LayoutEntry& e) { return e.component; });
}

void Root::CompactLayout() {
  std::erase_if(layout_, [](const LayoutEntry& e) { return !e.component; });
}

void Root::Layout(float dt) {
  if (layingOut_) return;  // a listener's nested call: the walk under way covers the frame
  // A scroll pane moves before what it holds decides what it shows.
  if (!layoutSorted_) {
    std::stable_sort(layout_.begin(), layout_.end(),
                     [](const LayoutEntry& a, const LayoutEntry& b) { return a.depth < b.depth; });
    layoutSorted_ = true;
  }
  layingOut_ = true;
  // A listener that throws ends the walk, not the layout of the frames after it.
  struct WalkEnd {
    Root& root;
    ~WalkEnd() {
      root.layingOut_ = false;
      root.CompactLayout();
    }
  } end{*this};
  // By index: listeners may add (appended, laid out below) or take out (nulled) during the walk.
  for (size_t i = 0; i < layout_.size(); ++i) {
    Component* c = layout_[i].component;
    if (!c) continue;
    const auto keep = c->weak_from_this().lock();  // a listener may drop the last reference
    c->LayoutStep(dt);
  }
}

void Root::BuildDrawList(DrawList& list) const {
  list.Clear();
  if (Visible()) Draw(list, LocalMatrix(), Alpha(), ClipRect{});
}

void Window::Show(Root& root) {
  if (Parent() == &root) {
    root.BringToFront(*this);
    return;
  }
  SetSortingOrder(kPopupOrder - 1);
  root.AddChild(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::Hide() { RemoveFromParent(); }

}  // namespace keelson::ui
