#pragma once
// The UI root: the top of the display tree, in logical units. The content scale comes from a design
// resolution matched by height (the design height fills the screen height; the width follows the
// screen's shape), and screen points convert to root points by it.
//
// Touches: begin hits the top-most visible, touchable object under the point (clipping components
// hide what lies outside them) and bubbles "onTouchBegin" from it; listeners that capture receive the
// touch's "onTouchMove" and "onTouchEnd" wherever the finger goes. A cancelled touch arrives as an
// end (with `cancelled` set), so nothing waits forever for an end. A touch that ends inside the
// object it began on clicks it ("onClick", bubbling), unless a scroll pane turned it into a drag or
// it was cancelled. Popups are closed by a touch that begins outside them. The root takes a touch
// that begins on an object of its tree other than itself (TookTouch), so the game can leave it be.
//
// The root keeps the touchable objects of its tree in draw order, and a hit walks that list from the
// top rather than the tree: an object is listed when it joins the tree, unlisted at once when it
// leaves or becomes untouchable, and the children of a component whose draw order changed take their
// new places before the next hit (their parts of the list move whole; only what joined is walked).
//
// Keyboard: a touch that begins on a focusable object (input text) gives it the focus, one that
// begins anywhere else takes the focus away ("onFocusIn" and "onFocusOut" tell the object). Keys and
// typed text go to the focused object alone as "onKeyDown" (the key's name as data) and
// "onTextInput" (the UTF-8 text). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/input.h"
#include "platform/ui/component.h"

namespace keelson::ui {

using engine::TouchPhase;

class Root final : public Component {
 public:
  Root();

  void SetContentScale(float designWidth, float designHeight, float screenWidth, float screenHeight);
  float ContentScale() const { return scale_; }
  engine::Vector2 ScreenToRoot(engine::Vector2 screen) const {
    return {screen.x / scale_, screen.y / scale_};
  }
  engine::Vector2 RootToScreen(engine::Vector2 root) const { return {root.x * scale_, root.y * scale_}; }

  // `screen` in screen points from the top left. Stationary changes nothing.
  void Touch(TouchPhase phase, int32_t touchId, engine::Vector2 screen);
  // Whether the touch, still down, began on an object of the tree other than the root.
  bool TookTouch(int32_t touchId) const;
  void KeyDown(const std::string& key);
  void TextInput(const std::string& text);
  Object* Focus() const { return focus_.lock().get(); }
  // Null takes the focus away; an object that is not focusable is refused (false).
  bool SetFocus(const std::shared_ptr<Object>& object);
  // The object under a root point, or null.
  Object* HitAt(engine::Vector2 rootPoint) { return HitTest(rootPoint); }
  Object* HitTest(engine::Vector2 local) override;
  // Objects in the touch order (touchable, with every parent touchable).
  size_t InputCount();
  void CancelClick(int32_t touchId);
  size_t ActiveTouches() const { return touches_.size(); }

  void ShowPopup(std::shared_ptr<Object> popup);
  void HidePopup(Object& popup);
  bool HasPopup() const { return !popups_.empty(); }

  // One frame's layout: scroll pane inertia, virtual lists. It visits the components of the tree that
  // need it (each registers when it enters the tree, leaves when taken out), ancestors first; one
  // added during the walk is laid out in the same frame, one taken out is not visited again.
  void Layout(float dt);
  void AddToLayout(Component& component);
  void RemoveFromLayout(Component& component);
  size_t LayoutCount() const;
  void BuildDrawList(DrawList& list) const;

 private:
  struct TouchState {
    std::weak_ptr<Object> downTarget;
    bool took = false;
    std::vector<std::weak_ptr<Object>> captured;
    bool clickCancelled = false;
  };
  friend class Object;
  friend class Component;
  // Takes `object` and what it holds out of the touch order.
  void Unlist(Object& object);
  // The children of `object` take their places in the draw order before the next hit.
  void Relist(Object& object);
  void RepairInput();
  // Lists `object` and what it holds, walking the tree.
  void ListNew(Object& object, int depth);
  // Lists the old entry and its part of the list; returns the old index past that part.
  size_t Keep(size_t entry);
  void ListOne(Object& object, int depth);
  enum class Reach : uint8_t { Blocked, Open, ChildrenClipped };
  Reach Resolve(size_t entry, engine::Vector2 rootPoint);

  void Begin(int32_t touchId, engine::Vector2 at);
  void SendToCaptured(TouchState& touch, const std::shared_ptr<EventContext>& context);
  std::shared_ptr<Object> FocusInTree();
  void CompactLayout();

  struct LayoutEntry {
    Component* component;  // null once taken out during a walk
    int depth;
  };

  float scale_ = 1;
  std::map<int32_t, TouchState> touches_;
  std::vector<std::weak_ptr<Object>> popups_;
  std::weak_ptr<Object> focus_;
  // The touch order: touchable objects in draw order (a parent before its children), each with the
  // depth below the root and its parent's entry; a hit's points are kept per entry for one hit.
  struct InputEntry {
    Object* object = nullptr;        // null once unlisted, until the next repair
    Component* component = nullptr;  // the same, when it has children
    int depth = 0;
    uint32_t parent = 0;
    uint64_t hit = 0;  // the hit whose points `local` and `inner` (its children's origin) hold
    Reach reach = Reach::Blocked;
    engine::Vector2 local, inner;
  };
  static constexpr uint32_t kNoParent = ~0u;

  std::vector<LayoutEntry> layout_;
  std::vector<InputEntry> input_;
  std::vector<InputEntry> relisted_;  // reused by the repair
  std::vector<uint32_t> lastAtDepth_;
  bool inputStale_ = true;
  uint64_t hits_ = 0;
  bool layoutSorted_ = true;
  bool layingOut_ = false;
};

// Windows: a component shown on a root, on top of what is there, modal or not (a modal window
// takes every touch that begins outside it, so nothing under it is hit).
class Window : public Component {
 public:
  void Show(Root& root);
  void Hide();
  bool IsShowing() const { return Parent() != nullptr; }
  bool Modal() const { return HitsOutside(); }
  void SetModal(bool modal) { SetHitsOutside(modal); }
};

}  // namespace keelson::ui
