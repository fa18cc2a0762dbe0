#pragma once
// The input event system: the gate through which the frame's touches and keys reach whoever listens
// for pointer events (a UI, the console view). Current() is the first of the live systems, enabled or
// not; a scene holds one, and the debug console makes one (the object "EventSystem") after a scene
// load that brought none. Only while the current system and a StandardInputModule on its object are
// both active and enabled does the module turn the frame's input into pointer events, in the input
// phase right after the input is delivered (InstallInput adds that step): Down on a touch's start,
// Move, Up on its end or cancel, then Click when it ended within kClickSlop pixels of where it began;
// "Return" pressed is Submit and "Escape" pressed is Cancel. Disabling the system stops pointer input
// without touching Input's own state. Main thread only.
#include <cstdint>
#include <vector>

#include "platform/engine/callback_list.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace keelson::engine {

enum class PointerEventKind : uint8_t { Down, Move, Up, Click, Submit, Cancel };

struct PointerEvent {
  PointerEventKind kind;
  int32_t touchId;        // -1 for Submit and Cancel
  Vector2 position;       // screen pixels from the bottom left
  Vector2 pressPosition;  // where the touch began
};

class InputEventSystem final : public Component {
 public:
  InputEventSystem();
  ~InputEventSystem() override;
  static InputEventSystem* Current();
  // Every pointer event of whichever system is current; subscribe once, across scene loads.
  static CallbackList<const PointerEvent&>& PointerEvents();
};

class StandardInputModule final : public Component {
 public:
  static constexpr float kClickSlop = 10;

  // The frame's input as pointer events; called by the input phase for the current system's module.
  void Process();

 private:
  struct Press {
    int32_t id;
    Vector2 at;
  };
  std::vector<Press> presses_;
};

namespace detail {
// The input phase's step after delivery: the current system's module processes the frame.
void ProcessInputEventSystem();
}  // namespace detail

}  // namespace keelson::engine
