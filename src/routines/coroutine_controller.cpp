#include "routines/coroutine_controller.h"

#include <stdexcept>

#include "routines/break_zero_frame.h"

namespace Keelson {

using keelson::engine::Component;
using keelson::engine::Routine;
using keelson::engine::YieldValue;

// The controller's own engine routine. One resumption by the engine steps the stack until a real
// wait, the cap of pops in a row, or the end.
class CoroutineController::Stepper final : public Routine, private EnumeratorStack::StepObserver {
 public:
  Stepper(std::shared_ptr<CoroutineController> controller, uint64_t start)
      : controller_(std::move(controller)), start_(start) {}

  bool MoveNext() override {
    CoroutineController& c = *controller_;
    // A failure leaves CurrentExecuting set until the next step of any controller.
    do currentExecuting_ = &c;
    while (c._enumeratorStack.ResumeTop(*this));
    return !finished_;
  }
  YieldValue Current() const override { return current_; }
  std::string TypeName() const override { return "CoroutineController"; }

 private:
  bool AfterStep(YieldValue result) override {
    CoroutineController& c = *controller_;
    currentExecuting_ = nullptr;
    if (c.starts_ != start_) return End();  // stopped and started afresh from inside the step
    if (c._enumeratorStack.Count() == 0) {
      c.Stop();
      return End();
    }
    if (EnumeratorStack::IsChildCoroutine(result) || IsBreakZeroFrame(result)) {
      poppedInARow_ = 0;
      return GoOn();
    }
    if (EnumeratorStack::WasChildCoroutinePopped(result)) {
      if (++poppedInARow_ < MaxCoroutinePoppedCountBeforeYield) return GoOn();
      poppedInARow_ = 0;
      return Wait(nullptr);
    }
    poppedInARow_ = 0;
    return Wait(std::move(result));
  }
  bool GoOn() {
    currentExecuting_ = controller_.get();
    return true;
  }
  bool Wait(YieldValue wait) {
    current_ = std::move(wait);
    return false;
  }
  bool End() {
    finished_ = true;
    return false;
  }

  std::shared_ptr<CoroutineController> controller_;
  uint64_t start_;
  int poppedInARow_ = 0;
  bool finished_ = false;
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
