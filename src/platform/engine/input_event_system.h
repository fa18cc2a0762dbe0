#pragma once
// The input event system: the gate through which touches reach the UI's pointer router. Current() is
// the first of the live systems, enabled or not; a scene holds one, and the debug console makes one
// (the object "EventSystem") after a scene load that brought none. While a system is current, pointer
// input flows only while it and a StandardInputModule on its object are both active and enabled;
// with none, it flows. Closing the gate stops pointer input without touching Input's own state.
// Main thread only.
#include "platform/engine/component.h"

namespace keelson::engine {

class InputEventSystem final : public Component {
 public:
  InputEventSystem();
  ~InputEventSystem() override;
  static InputEventSystem* Current();
  // Whether the frame's touches reach the pointer router.
  static bool PointerInputOn();
};

// Marks the system's object as the one that turns touches into pointer input.
class StandardInputModule final : public Component {};

}  // namespace keelson::engine
