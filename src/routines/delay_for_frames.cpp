/*
 * Measures delays in engine frames and reports progress through callbacks. Run builds the routine
 * that does the counting; Start hands one to the global scene behavior, and Await wraps a started
 * delay in a task. The handle kept by Start is what Stop uses to end a run without its callbacks.
 */
#include "routines/delay_for_frames.h"

#include <cstdint>
#include <string>

#include "core/global_scene_behavior.h"
#include "platform/engine/time.h"

namespace Keelson {

using keelson::engine::Routine;
using keelson::engine::Time;
using keelson::engine::YieldValue;

namespace {

class DelayRoutine final : public Routine {
 public:
  DelayRoutine(int numFrames, DelayCallback callbackDone, DelayCallback callbackUpdate)
      : numFrames_(numFrames),
        callbackDone_(std::move(callbackDone)),
        callbackUpdate_(std::move(callbackUpdate)) {}

  bool MoveNext() override {
    if (!started_) {
      firstFrame_ = Time::FrameCount();
      started_ = true;
    }
    // Elapsed frames come from the engine's counter, not from a tally of resumptions, so frames
    // without a resumption count too. With numFrames_ 3 and firstFrame_ 10, frame 12 gives 2 and
    // updates, frame 13 gives 3 and finishes.
    if (Time::FrameCount() - firstFrame_ >= numFrames_) {
      if (callbackDone_) callbackDone_();
      return false;
    }
    if (callbackUpdate_) callbackUpdate_();
    return true;
  }
  YieldValue Current() const override { return nullptr; }
  std::string TypeName() const override { return "DelayForFrames"; }

 private:
  int numFrames_;
  DelayCallback callbackDone_;
  DelayCallback callbackUpdate_;
  bool started_ = false;
  int64_t firstFrame_ = 0;
};

}  // namespace

DelayForFrames::DelayForFrames(int numFrames, DelayCallback callbackDone, DelayCallback callbackUpdate)
    : _numFrames(numFrames),
      _callbackUpdate(std::move(callbackUpdate)),
      _callbackDone(std::move(callbackDone)) {}

DelayForFrames& DelayForFrames::Start() {
  Stop();
  // The stored callbacks are copied, not moved, so that a later Start can use them again.
  _coroutine = GlobalSceneBehavior::Inst()->StartRoutine(Run(_numFrames, _callbackDone, _callbackUpdate));
  return *this;
}

std::shared_ptr<DelayForFrames> DelayForFrames::Start(int numFrames, DelayCallback callbackDone,
                                                      DelayCallback callbackUpdate) {
  auto delay =
      std::make_shared<DelayForFrames>(numFrames, std::move(callbackDone), std::move(callbackUpdate));
  delay->Start();
  return delay;
}

void DelayForFrames::Stop() {
  if (!_coroutine) return;
  // The handle is not cleared when a run ends by itself, so this call can receive one that is
  // already over.
  GlobalSceneBehavior::Inst()->StopRoutine(_coroutine);
  _coroutine.reset();
}

std::shared_ptr<Routine> DelayForFrames::Run(int numFrames, DelayCallback callbackDone,
                                             DelayCallback callbackUpdate) {
  return std::make_shared<DelayRoutine>(numFrames, std::move(callbackDone), std::move(callbackUpdate));
}

keelson::engine::Task<void> DelayForFrames::Await(int numFrames) {
  // Held by the delay's callback alone: when the delay is dropped unfinished, so is the task's producer.
  auto source = std::make_shared<keelson::engine::TaskSource<void>>();
  // Taken before Start, whose first step can already set the result when numFrames is 0 or less.
  auto task = source->GetTask();
  Start(numFrames, [source] { source->TrySetResult(); });
  return task;
}

}  // namespace Keelson
