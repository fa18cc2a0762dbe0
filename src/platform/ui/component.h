#pragma once
// Components: objects with children, controllers and, optionally, clipping and a scroll pane.
// Children are found by name (the first with that name) and by path ("panel.okBtn": a name in each
// nested component). A controller has named pages; selecting a page applies the per-page properties
// (visibility, position, text) that the component's children declare for it, and tells the
// controller's "onChanged" listeners. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/object.h"

namespace keelson::ui {

class ScrollPane;

// Shared so that scripts may hold one; once its component is gone, selecting a page only records it.
class Controller : public EventDispatcher, public std::enable_shared_from_this<Controller> {
 public:
  Controller(Component& owner, std::string name, std::vector<std::string> pages);
  const std::string& Name() const { return name_; }
  const std::vector<std::string>& Pages() const { return pages_; }
  int SelectedIndex() const { return selected_; }
  // The name of the selected page; empty when there are no pages.
  std::string SelectedPage() const;
  // Out-of-range indexes and unknown names are refused (false) and change nothing.
  bool SetSelectedIndex(int index);
  bool SetSelectedPage(std::string_view page);
  int PageIndex(std::string_view page) const;

 private:
  friend class Component;
  Component* owner_;
  std::string name_;
  std::vector<std::string> pages_;
  int selected_ = 0;
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  // Adds at the end (or at `index`); a child of another parent moves here.
  Object& AddChild(std::shared_ptr<Object> child);
  Object& AddChildAt(std::shared_ptr<Object> child, size_t index);
  void RemoveChild(Object& child);
  // Last among the children: drawn above the others of its sorting order and hit before them.
  void BringToFront(Object& child);
  void RemoveChildren();
  size_t NumChildren() const { return children_.size(); }
  Object* ChildAt(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  Object* GetChild(std::string_view name) const;
  Object* GetChildByPath(std::string_view path) const;
  int ChildIndex(const Object& child) const;

  Controller& AddController(std::string name, std::vector<std::string> pages);
  Controller* GetController(std::string_view name) const;
  size_t NumControllers() const { return controllers_.size(); }

  bool Clips() const { return clip_; }
  void SetClip(bool clip) { clip_ = clip; }
  ScrollPane* GetScrollPane() const { return scrollPane_.get(); }
  ScrollPane& EnableScrolling();
  // Where children are drawn from: minus the scroll position.
  engine::Vector2 ChildOffset() const;

  Object* HitTest(engine::Vector2 local) override;
  // Whether a touch at `local` misses all the children: outside a clipping component or scroll pane.
  bool ClipsOut(engine::Vector2 local) const { return (clip_ || scrollPane_) && !Inside(local); }
  Component* AsComponent() override { return this; }
  void Draw(DrawList& list, const Matrix& toRoot, float alpha, const ClipRect& clip) const override;
  size_t CountObjects() const override;
  // Bounds of the children (their right and bottom edges), for a scroll pane's content size.
  engine::Vector2 ContentExtent() const;

  void ApplyController(const Controller& controller);

  // This component's own share of a frame's layout; its children are visited on their own.
  virtual void LayoutStep(float dt);

 protected:
  void OnSizeChanged(float dw, float dh) override;
  // Children in draw order (sorting order, then adding order).
  const std::vector<Object*>& DrawOrder() const;

 private:
  friend class Object;
  friend class Root;
  // The draw order changed: the root's touch order follows.
  void InvalidateOrder();
  // Whether the frame's layout visits it: a scroll pane has inertia to run (every list has one).
  bool NeedsLayout() const { return scrollPane_ != nullptr; }
  void JoinRoot(Root& root) override;
  void LeaveRoot(Root& root) override;

  std::vector<std::shared_ptr<Object>> children_;
  std::vector<std::shared_ptr<Controller>> controllers_;
  std::unique_ptr<ScrollPane> scrollPane_;
  bool clip_ = false;
  mutable std::vector<Object*> order_;
  mutable bool orderValid_ = false;
};

// The clip of a component in root coordinates: the bounding box of its corners.
ClipRect BoundsInRoot(const Object& object, const Matrix& toRoot);

}  // namespace keelson::ui
