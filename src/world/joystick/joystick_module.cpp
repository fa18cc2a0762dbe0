/*
 * Follows one finger on the touch area and turns it into knob movement and events. Create finds
 * the child widgets and hooks the touch handlers; a begin claims touchId, moves accumulate into
 * the knob's position, and the matching end frees the id and starts a tween home, whose completion
 * restores the resting look. A touchId of -1 means no drag, and it gates each touch handler, while
 * _tweener is set for the slide home and is killed by a new begin.
 */
#include "world/joystick/joystick_module.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <type_traits>

#include "platform/ui/root.h"
#include "platform/ui/ui_tweens.h"

namespace ui = keelson::ui;

namespace {

// Throws both when the child is missing and when it is of another type; the result shares
// ownership of the child.
template <class T>
std::shared_ptr<T> Part(ui::Component& parent, const char* name, const char* whose) {
  ui::Object* child = parent.GetChild(name);
  auto typed = child ? std::dynamic_pointer_cast<T>(child->shared_from_this()) : nullptr;
  if (!typed)
    throw std::invalid_argument(std::string("JoystickModule: ") + whose + " has no " +
                                (std::is_same_v<T, ui::Button> ? "button" : "child") + " \"" + name + "\"");
  return typed;
}

// Places `object` with its centre on (x, y).
void Centre(ui::Object& object, float x, float y) {
  object.SetPosition(x - object.Width() * 0.5f, y - object.Height() * 0.5f);
}

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

}  // namespace

JoystickModule::JoystickModule() = default;

std::shared_ptr<JoystickModule> JoystickModule::Create(ui::Component& mainView) {
  // A shared_ptr must own the module before Wire runs: weak_from_this would otherwise be empty and
  // the handlers would do nothing. make_shared cannot reach the private constructor.
  std::shared_ptr<JoystickModule> module(new JoystickModule());
  module->Wire(mainView);
  return module;
}

void JoystickModule::Wire(ui::Component& mainView) {
  _button = Part<ui::Button>(mainView, "joystick", "the joystick's view");
  _button->SetChangeStateOnClick(false);
  _thumb = Part<ui::Object>(*_button, "thumb", "the knob \"joystick\"");
  _touchArea = Part<ui::Object>(mainView, "joystick_touch", "the joystick's view");
  _center = Part<ui::Object>(mainView, "joystick_center", "the joystick's view");
  // Home is the marker's centre as laid out, read here before a touch moves it.
  _InitX = _center->X() + _center->Width() * 0.5f;
  _InitY = _center->Y() + _center->Height() * 0.5f;
  touchId = -1;
  radius = 150;
  // The module owns _touchArea, so handlers holding the module strongly would keep both alive in a
  // cycle. The tween's callback in OnTouchEnd is weak for the same reason.
  const std::weak_ptr<JoystickModule> self = weak_from_this();
  _touchArea->On(ui::kTouchBegin, [self](const std::shared_ptr<ui::EventContext>& e) {
    if (auto module = self.lock()) module->OnTouchBegin(*e);
  });
  _touchArea->On(ui::kTouchMove, [self](const std::shared_ptr<ui::EventContext>& e) {
    if (auto module = self.lock()) module->OnTouchMove(*e);
  });
  _touchArea->On(ui::kTouchEnd, [self](const std::shared_ptr<ui::EventContext>& e) {
    if (auto module = self.lock()) module->OnTouchEnd(*e);
  });
}

void JoystickModule::Trigger(const std::shared_ptr<ui::EventContext>& context) {
  if (context) OnTouchBegin(*context);
}

// Without a root the height is the largest float, which makes the clamps against it do nothing.
float JoystickModule::RootHeight() const {
  ui::Root* root = _touchArea->FindRoot();
  return root ? root->Height() : std::numeric_limits<float>::max();
}

void JoystickModule::OnTouchBegin(ui::EventContext& context) {
  if (touchId != -1) return;
  touchId = context.touchId;
  if (_tweener) {
    _tweener->Kill(false);
    _tweener = nullptr;
  }
  float bx = context.position.x, by = context.position.y;
  _button->SetSelected(true);
  if (bx < 0)
    bx = 0;
  else if (bx > _touchArea->Width())
    bx = _touchArea->Width();
  if (by > RootHeight())
    by = RootHeight();
  else if (by < _touchArea->Y())
    by = _touchArea->Y();
  _startStageX = _lastStageX = bx;
  _startStageY = _lastStageY = by;
  _center->SetVisible(true);
  Centre(*_center, bx, by);
  Centre(*_button, bx, by);
  // With the +90, a touch straight above home (-90) gives rotation 0 and one to the right gives
  // 90.
  _thumb->SetRotation(std::atan2(by - _InitY, bx - _InitX) * kDegrees + 90);
  context.CaptureTouch();
}

void JoystickModule::OnTouchMove(const ui::EventContext& context) {
  if (touchId == -1 || context.touchId != touchId) return;
  const float px = context.position.x, py = context.position.y;
  const float moveX = px - _lastStageX, moveY = py - _lastStageY;
  _lastStageX = px;
  _lastStageY = py;
  // The finger's step is added to the knob's clamped place, not to the finger's. With radius 150,
  // a drag 300 right holds the knob at 150; moving back 50 then puts it at 100 at once.
  float buttonX = _button->X() + moveX, buttonY = _button->Y() + moveY;
  float offsetX = buttonX + _button->Width() * 0.5f - _startStageX;
  float offsetY = buttonY + _button->Height() * 0.5f - _startStageY;
  const float rad = std::atan2(offsetY, offsetX);
  const float degree = rad * kDegrees;
  _thumb->SetRotation(degree + 90);
  // The limits lie on the circle in the drag's own direction: an offset of (200, 200) with radius
  // 150 is 45 degrees and becomes about (106, 106).
  const float maxX = static_cast<float>(radius) * std::cos(rad),
              maxY = static_cast<float>(radius) * std::sin(rad);
  if (std::abs(offsetX) > std::abs(maxX)) offsetX = maxX;
  if (std::abs(offsetY) > std::abs(maxY)) offsetY = maxY;
  buttonX = _startStageX + offsetX;
  buttonY = _startStageY + offsetY;
  if (buttonX < 0) buttonX = 0;
  if (buttonY > RootHeight()) buttonY = RootHeight();
  Centre(*_button, buttonX, buttonY);
  DispatchEvent("onMove", static_cast<double>(degree));
}

// A cancelled touch arrives here as an end too, so a drag never waits for an end that never comes.
void JoystickModule::OnTouchEnd(const ui::EventContext& context) {
  if (touchId == -1 || context.touchId != touchId) return;
  // Freed before the slide and the event, so a new touch can start a drag while the knob is still
  // on its way home.
  touchId = -1;
  _thumb->SetRotation(_thumb->Rotation() + 180);
  _center->SetVisible(false);
  _tweener = ui::TweenPosition(*_button,
                               {_InitX - _button->Width() * 0.5f, _InitY - _button->Height() * 0.5f}, 0.3f);
  const std::weak_ptr<JoystickModule> self = weak_from_this();
  _tweener->OnComplete([self] {
    if (auto module = self.lock()) module->SlideHomeDone();
  });
  DispatchEvent("onEnd");
}

void JoystickModule::SlideHomeDone() {
  _tweener = nullptr;
  // The UI may be gone by now (the tween ends with its object): then there is nothing to put back.
  if (!_button->FindRoot()) return;
  _button->SetSelected(false);
  _thumb->SetRotation(0);
  _center->SetVisible(true);
  Centre(*_center, _InitX, _InitY);
}
