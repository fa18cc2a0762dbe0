#pragma once
// A component's scroll pane: its children move by the scroll position, clipped to the component.
// A touch that begins on the component (or any child) is captured; once it has moved more than the
// drag threshold the pane follows the finger, the touch no longer clicks, and on release the pane
// keeps moving with the finger's last speed, slowing down (kDecayPerSecond), and stops at the ends.
// Inertia runs in the UI's layout step (Update), once per frame. Main thread only.
#include <cstdint>

#include "platform/engine/math.h"

namespace keelson::ui {

class Component;

inline constexpr const char* kScroll = "onScroll";

class ScrollPane {
 public:
  static constexpr float kDragThreshold = 8;       // root units before a touch becomes a drag
  static constexpr float kDecayPerSecond = 0.05f;  // speed left after one second of gliding
  static constexpr float kStopSpeed = 5;           // units per second under which the glide ends

  explicit ScrollPane(Component& owner);

  float PosX() const { return posX_; }
  float PosY() const { return posY_; }
  void SetPos(float x, float y);
  // Content size: the children's extent, unless set (lists set theirs).
  engine::Vector2 ContentSize() const;
  void SetContentSize(float width, float height);
  bool Horizontal() const { return horizontal_; }
  bool Vertical() const { return vertical_; }
  void SetDirections(bool horizontal, bool vertical) { horizontal_ = horizontal, vertical_ = vertical; }
  bool Dragging() const { return dragging_; }
  bool Gliding() const { return !dragging_ && (velocity_.x != 0 || velocity_.y != 0); }
  engine::Vector2 Velocity() const { return velocity_; }
  // Inertia and the speed estimate; `dt` in seconds.
  void Update(float dt);

 private:
  void OnBegin(int32_t touchId, engine::Vector2 at);
  void OnMove(int32_t touchId, engine::Vector2 at);
  void OnEnd(int32_t touchId);
  engine::Vector2 MaxPos() const;

  Component* owner_;
  float posX_ = 0, posY_ = 0;
  bool horizontal_ = false, vertical_ = true;
  bool hasContentSize_ = false;
  engine::Vector2 contentSize_;
  int32_t touchId_ = -1;
  bool dragging_ = false;
  engine::Vector2 downAt_, lastAt_, movedThisFrame_, velocity_;
  bool movedSinceUpdate_ = false;
};

}  // namespace keelson::ui
