/*
 * Turns touches on the owner into a scroll position, and the finger's speed at release into a
 * glide. The touch handlers move the content through SetPos, which holds the limits and sends the
 * scroll event; Update measures speed during a drag and moves the content after it. Velocity is
 * the finger's, so the position moves against it.
 */
#include "platform/ui/scroll_pane.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/component.h"
#include "platform/ui/root.h"

namespace keelson::ui {

// The listeners keep a pointer to this pane, so it must stay at its address for as long as the
// owner can send touch events.
ScrollPane::ScrollPane(Component& owner) : owner_(&owner) {
  owner.On(kTouchBegin, [this](const std::shared_ptr<EventContext>& e) {
    e->CaptureTouch();
    OnBegin(e->touchId, e->position);
  });
  owner.On(kTouchMove, [this](const std::shared_ptr<EventContext>& e) { OnMove(e->touchId, e->position); });
  owner.On(kTouchEnd, [this](const std::shared_ptr<EventContext>& e) { OnEnd(e->touchId); });
}

engine::Vector2 ScrollPane::ContentSize() const {
  return hasContentSize_ ? contentSize_ : owner_->ContentExtent();
}

void ScrollPane::SetContentSize(float width, float height) {
  hasContentSize_ = true;
  contentSize_ = {width, height};
  // Brings the position back within the new limits: at 300 with a new maximum of 200 it moves to
  // 200 and sends a scroll event.
  SetPos(posX_, posY_);
}

engine::Vector2 ScrollPane::MaxPos() const {
  const engine::Vector2 content = ContentSize();
  // Content smaller than the owner, or a direction that is off, leaves 0 as the only position.
  return {horizontal_ ? std::max(0.0f, content.x - owner_->Width()) : 0,
          vertical_ ? std::max(0.0f, content.y - owner_->Height()) : 0};
}

void ScrollPane::SetPos(float x, float y) {
  const engine::Vector2 max = MaxPos();
  const float nx = std::clamp(x, 0.0f, max.x), ny = std::clamp(y, 0.0f, max.y);
  // No event without a change, so a listener may set the same position again without looping.
  if (nx == posX_ && ny == posY_) return;
  posX_ = nx;
  posY_ = ny;
  owner_->DispatchEvent(kScroll);
}

void ScrollPane::OnBegin(int32_t touchId, engine::Vector2 at) {
  // One finger scrolls at a time; -1 means none, and further touches are ignored until it lifts.
  if (touchId_ != -1) return;
  touchId_ = touchId;
  dragging_ = false;
  velocity_ = {0, 0};  // a touch stops a glide
  downAt_ = lastAt_ = at;
  movedThisFrame_ = {0, 0};
}

void ScrollPane::OnMove(int32_t touchId, engine::Vector2 at) {
  if (touchId != touchId_) return;
  if (!dragging_) {
    const engine::Vector2 total = at - downAt_;
    const float along = (horizontal_ ? std::fabs(total.x) : 0) + (vertical_ ? std::fabs(total.y) : 0);
    if (along < kDragThreshold) return;
    dragging_ = true;
    // Dragging starts from here, so the content does not jump by the distance spent reaching the
    // threshold.
    lastAt_ = at;
    if (Root* root = owner_->FindRoot()) root->CancelClick(touchId);
    return;
  }
  const engine::Vector2 delta = at - lastAt_;
  lastAt_ = at;
  movedThisFrame_ = movedThisFrame_ + delta;
  movedSinceUpdate_ = true;
  SetPos(posX_ - (horizontal_ ? delta.x : 0), posY_ - (vertical_ ? delta.y : 0));
}

void ScrollPane::OnEnd(int32_t touchId) {
  if (touchId != touchId_) return;
  touchId_ = -1;
  if (!dragging_) return;
  dragging_ = false;
  // A finger that rested before lifting does not throw the content.
  if (!movedSinceUpdate_ && std::hypot(velocity_.x, velocity_.y) < kStopSpeed) velocity_ = {0, 0};
}

void ScrollPane::Update(float dt) {
  if (dt <= 0) return;
  if (dragging_) {
    const engine::Vector2 speed = movedThisFrame_ * (1 / dt);
    // Averaging evens out jerky frames: a steady 600 from rest reads 300, 450, 525, and a resting
    // finger halves it each frame.
    velocity_ = {(velocity_.x + speed.x) / 2, (velocity_.y + speed.y) / 2};
    movedThisFrame_ = {0, 0};
    movedSinceUpdate_ = false;
    return;
  }
  if (velocity_.x == 0 && velocity_.y == 0) return;
  const float oldX = posX_, oldY = posY_;
  SetPos(posX_ - velocity_.x * dt, posY_ - velocity_.y * dt);
  // The power makes slowing independent of the frame rate: at 1/60 second about 0.951 of the speed
  // is kept.
  const float keep = std::pow(kDecayPerSecond, dt);
  velocity_ = velocity_ * keep;
  // At an end, or slow enough: the glide is over.
  if (std::hypot(velocity_.x, velocity_.y) < kStopSpeed || (posX_ == oldX && posY_ == oldY))
    velocity_ = {0, 0};
}

}  // namespace keelson::ui
