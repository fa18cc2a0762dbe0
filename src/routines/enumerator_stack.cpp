#include "routines/enumerator_stack.h"

#include <stdexcept>

#include "routines/break_zero_frame.h"

namespace Keelson {

using keelson::engine::Routine;
using keelson::engine::YieldKind;
using keelson::engine::YieldValue;

namespace {
constexpr std::string_view kLineEnd = "\n";
}

const std::shared_ptr<CoroutineWasPopped> EnumeratorStack::_coroutineWasPoppedResult =
    std::make_shared<CoroutineWasPopped>();

EnumeratorStack::EnumeratorStack() { _couroutineStack.reserve(InitialDefaultCapacity); }

void EnumeratorStack::Push(std::shared_ptr<Routine> coroutine) {
  _couroutineStack.push_back(std::move(coroutine));
}

YieldValue EnumeratorStack::RunOnce() {
  if (_couroutineStack.empty()) return nullptr;
  return Advance();
}

void EnumeratorStack::Run() {
  while (!_couroutineStack.empty()) Advance();
}

void EnumeratorStack::Stop() { stopRunning.store(true); }

void EnumeratorStack::Reset() {
  stopRunning.store(false);
  _couroutineStack.clear();
  ++resets_;
}

bool EnumeratorStack::IsChildCoroutine(const YieldValue& coroutineReturnValue) {
  return coroutineReturnValue && coroutineReturnValue->Kind() == YieldKind::Routine;
}

bool EnumeratorStack::WasChildCoroutinePopped(const YieldValue& coroutineReturnValue) {
  return coroutineReturnValue == _coroutineWasPoppedResult;
}

bool EnumeratorStack::ResumeTop(StepObserver& observer) {
  if (_couroutineStack.empty()) return observer.AfterStep(nullptr);
  // Held here too: the routine may reset the stack while it runs (a stop and a fresh start of its
  // controller), which would free it mid-step.
  const std::shared_ptr<Routine> top = _couroutineStack.back();
  if (!top) throw std::invalid_argument("EnumeratorStack: the routine on top of the stack is null");
  // A fresh start from inside the step resumes this stack again before the step has settled.
  struct Restore {
    EnumeratorStack& stack;
    StepObserver* observer;
    uint64_t resets;
    ~Restore() {
      stack.observer_ = observer;
      stack.stepResets_ = resets;
    }
  } restore{*this, observer_, stepResets_};
  observer_ = &observer;
  stepResets_ = resets_;
  return top->ResumeInChain(*this);
}

bool EnumeratorStack::Settle(bool moved) {
  YieldValue result = Finish(moved, stepResets_);
  const bool goesOn = observer_->AfterStep(std::move(result));
  stepResets_ = resets_;
  if (goesOn && !_couroutineStack.back())
    throw std::invalid_argument("EnumeratorStack: the routine on top of the stack is null");
  return goesOn;
}

YieldValue EnumeratorStack::Advance() {
  // Held here too: the routine may reset the stack while it runs (a stop and a fresh start of its
  // controller), which would free it mid-step.
  const std::shared_ptr<Routine> top = _couroutineStack.back();
  if (!top) throw std::invalid_argument("EnumeratorStack: the routine on top of the stack is null");
  const uint64_t resetsBefore = resets_;
  return Finish(top->MoveNext(), resetsBefore);
}

YieldValue EnumeratorStack::Finish(bool moved, uint64_t resetsBefore) {
  // After a reset during the step, what is on the stack belongs to the fresh start.
  if (resets_ != resetsBefore || _couroutineStack.empty()) return nullptr;

  // Read from the stack again: the routine may have pushed onto it.
  const Routine* current = _couroutineStack.back().get();
  YieldValue value = current ? current->Current() : nullptr;
  const bool broke = IsBreakZeroFrame(value);
  if (!moved || broke) {
    _couroutineStack.pop_back();
    if (broke) return value;
    return _coroutineWasPoppedResult;
  }
  if (stopRunning.load()) {
    Reset();
    return nullptr;
  }
  if (IsChildCoroutine(value)) Push(std::static_pointer_cast<Routine>(value));
  return value;
}

std::string EnumeratorStack::PrintStack(std::string_view delimiter) {
  _toString.clear();
  bool first = true;
  for (auto it = _couroutineStack.rbegin(); it != _couroutineStack.rend(); ++it) {
    if (!*it) continue;
    if (!first) _toString += delimiter;
    _toString += (*it)->TypeName();
    first = false;
  }
  return _toString;
}

std::string EnumeratorStack::ToString() { return PrintStack(kLineEnd); }

}  // namespace Keelson
