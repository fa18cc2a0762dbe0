/*
 * Turns the frame's touches and the Return and Escape keys into pointer events. Systems list
 * themselves while alive, and the oldest is current. The input phase calls
 * ProcessInputEventSystem, which hands the frame to that system's first active module; the module
 * remembers where each touch began until it ends.
 */
#include "platform/engine/input_event_system.h"

#include <algorithm>

#include "platform/engine/input.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {
namespace {

std::vector<InputEventSystem*>& LiveSystems() {
  static std::vector<InputEventSystem*> systems;
  return systems;
}

}  // namespace

InputEventSystem::InputEventSystem() { LiveSystems().push_back(this); }

InputEventSystem::~InputEventSystem() { std::erase(LiveSystems(), this); }

InputEventSystem* InputEventSystem::Current() {
  const auto& systems = LiveSystems();
  return systems.empty() ? nullptr : systems.front();
}

CallbackList<const PointerEvent&>& InputEventSystem::PointerEvents() {
  static CallbackList<const PointerEvent&> events;
  return events;
}

void StandardInputModule::Process() {
  const auto& events = InputEventSystem::PointerEvents();
  for (const TouchEvent& touch : Input::FrameTouches()) {
    auto press =
        std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.id == touch.id; });
    if (touch.phase == TouchPhase::Began) {
      if (press == presses_.end()) press = presses_.insert(presses_.end(), {touch.id, touch.position});
      // A press left over from a touch whose end was never processed is reused and moved to the
      // new start.
      press->at = touch.position;
      events.Invoke({PointerEventKind::Down, touch.id, touch.position, touch.position});
      continue;
    }
    if (press == presses_.end()) continue;  // began while no module listened
    const Vector2 pressedAt = press->at;
    if (touch.phase == TouchPhase::Moved) {
      events.Invoke({PointerEventKind::Move, touch.id, touch.position, pressedAt});
      continue;
    }
    // The press is copied and erased before listeners hear of the end, so no iterator into
    // presses_ is used after they run.
    presses_.erase(press);
    events.Invoke({PointerEventKind::Up, touch.id, touch.position, pressedAt});
    // A touch from (100, 100) to (106, 108) moved exactly 10 pixels and clicks; ending at (107,
    // 108) it does not. A canceled touch gives only Up.
    if (touch.phase == TouchPhase::Ended && (touch.position - pressedAt).Magnitude() <= kClickSlop)
      events.Invoke({PointerEventKind::Click, touch.id, touch.position, pressedAt});
  }
  if (Input::GetKeyDown("Return")) events.Invoke({PointerEventKind::Submit, -1, {}, {}});
  if (Input::GetKeyDown("Escape")) events.Invoke({PointerEventKind::Cancel, -1, {}, {}});
}

void detail::ProcessInputEventSystem() {
  InputEventSystem* system = InputEventSystem::Current();
  // A disabled current system blocks input; no later live system takes its place.
  if (!system || !system->IsActiveAndEnabled()) return;
  for (const auto& component : system->Owner().Components())
    if (auto* module = dynamic_cast<StandardInputModule*>(component.get());
        module && module->IsActiveAndEnabled()) {
      module->Process();
      return;
    }
}

}  // namespace keelson::engine
