#include "routines/coroutine_controller.h"

#include <stdexcept>

#include "routines/break_zero_frame.h"

namespace Keelson {

using keelson::engine::Component;
using keelson::engine::Routine;
using keelson::engine::YieldValue;

// The controller's own engine routine. One resumption by the engine steps the stack until a real
// wait, the cap of pops in a row, or the end.
class CoroutineController::Stepper final : public Routine {
 public:
  Stepper(std::shared_ptr<CoroutineController> controller, uint64_t start)
      : controller_(std::move(controller)), start_(start) {}

  bool MoveNext() override {
    CoroutineController& c = *controller_;
    for (;;) {
      // A failure leaves CurrentExecuting set until the next step of any controller.
      currentExecuting_ = &c;
      YieldValue result = c._enumeratorStack.RunOnce();
      currentExecuting_ = nullptr;
      if (c.starts_ != start_) return false;  // stopped and started afresh from inside the step
      if (c._enumeratorStack.Count() == 0) {
        c.Stop();
        return false;
      }
      if (EnumeratorStack::IsChildCoroutine(result) || IsBreakZeroFrame(result)) {
        poppedInARow_ = 0;
        continue;
      }
      if (EnumeratorStack::WasChildCoroutinePopped(result)) {
        if (++poppedInARow_ < MaxCoroutinePoppedCountBeforeYield) continue;
        poppedInARow_ = 0;
        current_ = nullptr;
        return true;
      }
      poppedInARow_ = 0;
      current_ = std::move(result);
      return true;
    }
  }
  YieldValue Current() const override { return current_; }
  std::string TypeName() const override { return "CoroutineController"; }

 private:
  std::shared_ptr<CoroutineController> controller_;
  uint64_t start_;
  int poppedInARow_ = 0;
  YieldValue current_;
};

CoroutineController::~CoroutineController() {
  if (currentExecuting_ == this) currentExecuting_ = nullptr;
}

void CoroutineController::StartCoroutine(Component& hostComponent, std::shared_ptr<Routine> routine) {
  if (running_) return;
  auto self = weak_from_this().lock();
  if (!self)
    throw std::logic_error("CoroutineController: create it with std::make_shared before starting it");
  _enumeratorStack.Reset();
  _enumeratorStack.Push(std::move(routine));
  const auto hostHandle = hostComponent.GetHandle();
  _hostComponent = hostHandle;
  running_ = true;
  const uint64_t start = ++starts_;
  std::shared_ptr<keelson::engine::RoutineHandle> handle;
  try {
    handle = hostComponent.StartRoutine(std::make_shared<Stepper>(std::move(self), start));
  } catch (...) {
    running_ = false;
    _hostComponent = {};
    _enumeratorStack.Reset();
    throw;
  }
  if (starts_ != start || !running_) {
    // Finished or stopped during the first step, before the handle existed, or restarted from inside
    // it (that start owns the controller now): this engine routine must not go on.
    if (auto* host = hostHandle.Get()) host->StopRoutine(handle);
  } else {
    _coroutine = std::move(handle);
  }
}

void CoroutineController::Stop() {
  if (_coroutine) {
    if (auto* host = _hostComponent.Get()) host->StopRoutine(_coroutine);
  }
  _enumeratorStack.Stop();
  _hostComponent = {};
  _coroutine.reset();
  running_ = false;
}

std::shared_ptr<CoroutineController> CoroutineControllerExtensions::StartCoroutineController(
    Component& hostComponent, std::shared_ptr<Routine> routine) {
  auto controller = std::make_shared<CoroutineController>();
  controller->StartCoroutine(hostComponent, std::move(routine));
  return controller;
}

}  // namespace Keelson
