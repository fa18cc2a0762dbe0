#pragma once
// Drives one EnumeratorStack as a single engine routine on a host component, as far as it can go
// within a frame: children start, finished routines pop and broken ones drop in the same frame, and
// only real waits (null, an engine wait) reach the engine. After 30 pops in a row the frame ends
// anyway, so that long unwinding is spread over frames.
//
// A running controller keeps itself alive through its engine routine (the routine holds a
// reference), so a caller may drop it once started; it must therefore be owned by a shared_ptr.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "routines/enumerator_stack.h"

namespace Keelson {

class CoroutineController : public std::enable_shared_from_this<CoroutineController> {
 public:
  static constexpr int MaxCoroutinePoppedCountBeforeYield = 30;

  CoroutineController() = default;
  CoroutineController(const CoroutineController&) = delete;
  CoroutineController& operator=(const CoroutineController&) = delete;
  ~CoroutineController();

  // Ignored while running. The first step runs at once, inside this call. Throws std::logic_error
  // when the controller is not owned by a shared_ptr, and the engine's error when the host is
  // inactive (the controller then stays idle).
  void StartCoroutine(keelson::engine::Component& hostComponent,
                      std::shared_ptr<keelson::engine::Routine> routine);
  bool IsRunning() const { return running_; }
  // Whether the calling code is being stepped by this controller right now.
  bool IsExecuting() const { return running_ && CurrentExecuting() == this; }
  // Safe when idle and from inside the controller's own routines.
  void Stop();

  std::string PrintStack(std::string_view delimiter) { return _enumeratorStack.PrintStack(delimiter); }
  std::string ToString() { return _enumeratorStack.ToString(); }

  // The controller whose step runs right now, or null.
  static CoroutineController* CurrentExecuting() { return currentExecuting_; }

 private:
  class Stepper;

  EnumeratorStack _enumeratorStack;
  keelson::engine::Handle<keelson::engine::Component> _hostComponent;
  std::shared_ptr<keelson::engine::RoutineHandle> _coroutine;
  // Running from the accepted start on, also during the first step, before the engine's handle exists.
  bool running_ = false;
  // Counts accepted starts: a stepper whose start is no longer the latest leaves the stack alone.
  uint64_t starts_ = 0;

  static inline CoroutineController* currentExecuting_ = nullptr;
};

struct CoroutineControllerExtensions {
  static std::shared_ptr<CoroutineController> StartCoroutineController(
      keelson::engine::Component& hostComponent, std::shared_ptr<keelson::engine::Routine> routine);
};

}  // namespace Keelson
