#pragma once
// The chain of nested routines in progress, innermost on top, advanced one step at a time.
//
// A yielded value is classified by its engine kind alone, so any routine fits, native or adapted
// from elsewhere, as long as its Current() hands back engine Yieldables:
//   a Routine (kind Routine)         child: pushed, it runs at the next step
//   a BreakZeroFrame                 break: the yielding routine is dropped
//   a CustomWait (also an iterator)  wait: left to the engine, never pushed
//   null, any other value            wait: left to the engine
// A step that finishes a routine answers the shared CoroutineWasPopped marker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/routine.h"

namespace Keelson {

class CoroutineWasPopped final : public keelson::engine::Yieldable {
 public:
  CoroutineWasPopped() : Yieldable(keelson::engine::YieldKind::Other) {}
};

class EnumeratorStack : private keelson::engine::RoutineChain {
 public:
  // Told of each step ResumeTop takes, with what RunOnce would have answered for it; true when the
  // caller's step goes on with the routine then on top.
  class StepObserver {
   public:
    virtual bool AfterStep(keelson::engine::YieldValue result) = 0;

   protected:
    ~StepObserver() = default;
  };

  static constexpr size_t InitialDefaultCapacity = 20;

  EnumeratorStack();
  EnumeratorStack(const EnumeratorStack&) = delete;
  EnumeratorStack& operator=(const EnumeratorStack&) = delete;

  int Count() const { return static_cast<int>(_couroutineStack.size()); }
  // No null test: a null entry fails when it is stepped.
  void Push(std::shared_ptr<keelson::engine::Routine> coroutine);
  // One step of the top routine; null on an empty stack.
  keelson::engine::YieldValue RunOnce();
  // Steps until the stack is empty, ignoring every wait.
  void Run();
  // Steps as RunOnce does, handing each step to `observer`, and goes on while it says so as far as
  // the top routine can take the stack without returning here (script routines walk their own nest
  // in one call into script). True when the step goes on with a routine left to the caller.
  bool ResumeTop(StepObserver& observer);
  // Honoured at the next step in which a routine moves without finishing or breaking.
  void Stop();
  // Clears the stop request and empties the stack.
  void Reset();

  static bool IsChildCoroutine(const keelson::engine::YieldValue& coroutineReturnValue);
  static bool WasChildCoroutinePopped(const keelson::engine::YieldValue& coroutineReturnValue);

  // Type names from top to bottom.
  std::string PrintStack(std::string_view delimiter);
  std::string ToString();

 private:
  keelson::engine::YieldValue Advance();
  // What RunOnce answers for a step the top routine has taken, once the stack has settled it.
  keelson::engine::YieldValue Finish(bool moved, uint64_t resetsBefore);
  const std::shared_ptr<keelson::engine::Routine>& Top() const override { return _couroutineStack.back(); }
  bool Settle(bool moved) override;

  static const std::shared_ptr<CoroutineWasPopped> _coroutineWasPoppedResult;

  std::vector<std::shared_ptr<keelson::engine::Routine>> _couroutineStack;
  std::string _toString;
  std::atomic<bool> stopRunning{false};
  // Counts resets, so that a step can tell that the routine it resumed reset the stack under it.
  uint64_t resets_ = 0;
  // The step ResumeTop is taking: who is told of it, and the resets before it.
  StepObserver* observer_ = nullptr;
  uint64_t stepResets_ = 0;
};

}  // namespace Keelson
