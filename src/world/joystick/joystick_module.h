#pragma once
// JoystickModule: a virtual joystick on a UI component with the children "joystick" (the knob, a
// button holding "thumb"), "joystick_touch" (the area that takes touches) and "joystick_center" (the
// base marker). A touch in the area puts the knob and the base under the finger; dragging moves the
// knob within `radius` of the touch-down point and dispatches "onMove" with the drag's angle in
// degrees (0 right, 90 down, -90 up, 180 left); lifting the finger (or a cancelled touch) dispatches
// "onEnd" at once and slides the knob home in 0.3 s. One finger at a time; others are ignored.
// Positions are the UI root's. The module's handlers hold it weakly: a module the script dropped, or
// a UI that is gone, makes them do nothing. Main thread only.
//
// JoyStick is the scene component of the same name; it has no fields and does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/widgets.h"

// One named event of a module, as its listeners reach it; it keeps the module alive.
class JoystickEvent {
 public:
  JoystickEvent(std::shared_ptr<keelson::ui::EventDispatcher> owner, std::string type)
      : owner_(std::move(owner)), type_(std::move(type)) {}
  const std::string& Type() const { return type_; }
  // Returns an id for Remove.
  uint64_t Add(keelson::ui::EventListener listener) const { return owner_->On(type_, std::move(listener)); }
  void Remove(uint64_t id) const { owner_->Off(type_, id); }

 private:
  std::shared_ptr<keelson::ui::EventDispatcher> owner_;
  std::string type_;
};

class JoystickModule : public keelson::ui::EventDispatcher,
                       public std::enable_shared_from_this<JoystickModule> {
 public:
  // Throws std::invalid_argument naming the child that `mainView` lacks.
  static std::shared_ptr<JoystickModule> Create(keelson::ui::Component& mainView);

  // Starts a drag from a touch that began elsewhere, as a touch in the area would.
  void Trigger(const std::shared_ptr<keelson::ui::EventContext>& context);
  JoystickEvent onMove() { return {shared_from_this(), "onMove"}; }
  JoystickEvent onEnd() { return {shared_from_this(), "onEnd"}; }
  int32_t radius = 150;

  int32_t TouchId() const { return touchId; }
  bool Sliding() const { return _tweener && _tweener->IsActive(); }

 private:
  JoystickModule();
  void Wire(keelson::ui::Component& mainView);
  void OnTouchBegin(keelson::ui::EventContext& context);
  void OnTouchMove(const keelson::ui::EventContext& context);
  void OnTouchEnd(const keelson::ui::EventContext& context);
  void SlideHomeDone();
  float RootHeight() const;

  float _InitX = 0, _InitY = 0;
  float _startStageX = 0, _startStageY = 0;
  float _lastStageX = 0, _lastStageY = 0;
  std::shared_ptr<keelson::ui::Button> _button;
  std::shared_ptr<keelson::ui::Object> _touchArea;
  std::shared_ptr<keelson::ui::Object> _thumb;
  std::shared_ptr<keelson::ui::Object> _center;
  int32_t touchId = -1;
  std::shared_ptr<keelson::tween::Tween> _tweener;
};

class JoyStick : public keelson::engine::Component {};
