#pragma once
// Input: pointer and touch events, keys and text, queued by a front-end (SDL in a window, a test or a
// recorded file headless) from any thread and delivered on the main thread at the start of the frame
// by the input system (InstallInput adds it to the input phase). In a window the mouse is touch 0.
// Positions are screen pixels from the bottom left, y up. During a frame the state reads what that
// frame's events left: the frame's touches (every touch event of the frame, then a Stationary entry
// for each touch held down that had none), keys held, pressed and released, and the text typed. A
// touch the UI took (it began on a UI object) is marked overUI from its start to its end.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/math.h"

namespace keelson::engine {

class Engine;

// Stationary is the engine's own: a held touch in a frame without events of it.
enum class TouchPhase : uint8_t { Began, Moved, Ended, Canceled, Stationary };
std::string_view TouchPhaseName(TouchPhase phase);

struct TouchEvent {
  int32_t id;
  TouchPhase phase;
  Vector2 position;
  bool overUI = false;
};
struct KeyEvent {
  std::string key;  // one of KeyNames() (key_names.h): "A", "Space", "Return", "Escape", "Left", ...
  bool down;
};
struct TextEvent {
  std::string text;  // UTF-8
};
using InputEvent = std::variant<TouchEvent, KeyEvent, TextEvent>;

class Input {
 public:
  // Any thread: the event reaches the game at the start of the next frame.
  static void Queue(InputEvent event);

  // Main thread, during a frame.
  static const std::vector<TouchEvent>& FrameTouches();
  // The frame's events in the order they came.
  static const std::vector<InputEvent>& FrameEvents();
  // The UI took the touch: it and the frame's entries of it read overUI until it ends.
  static void MarkOverUI(int32_t touchId);
  // Whether this frame's entries of the touch are marked (false for a touch not in this frame).
  static bool IsOverUI(int32_t touchId);
  // The touches held down (their latest position), in the order they began.
  static const std::vector<TouchEvent>& ActiveTouches();
  static bool GetKey(std::string_view key);
  static bool GetKeyDown(std::string_view key);
  static bool GetKeyUp(std::string_view key);
  static const std::string& FrameText();
};

// A recorded event and the frame (counted from 1) at whose start it arrives.
struct TimedInput {
  int64_t frame;
  InputEvent event;
};

// The recorded input of a text file, a line per event, '#' starting a comment:
//   FRAME touch began|moved|ended|canceled ID X Y
//   FRAME key down|up NAME      (NAME one of KeyNames())
//   FRAME text TEXT...
// Throws std::invalid_argument naming `source`, the line number and what is wrong.
std::vector<TimedInput> ParseInputScript(std::string_view text, const std::string& source);

// Adds the system that delivers the queue at the start of every frame.
void InstallInput(Engine& engine);
// Recorded events to deliver, each at the start of its frame counted from the next one (1), before
// what is queued for that frame. Main thread. A queued or recorded Stationary touch is ignored.
void ReplayInput(std::vector<TimedInput> recorded);

}  // namespace keelson::engine
