#pragma once
// Waits a number of frames, calling back on every frame of the wait and once at the end. Runs as its
// own engine routine on the global update component (Start), or as a child routine (Run) under a
// CoroutineController. The count starts when the routine first runs.
//
// Dropping a started DelayForFrames does not stop it: the engine routine carries its own copies of
// the values, and only the handle lives here.
#include <functional>
#include <memory>

#include "platform/engine/routine.h"
#include "platform/engine/task.h"

namespace Keelson {

using DelayCallback = std::function<void()>;

class DelayForFrames {
 public:
  DelayForFrames(int numFrames, DelayCallback callbackDone, DelayCallback callbackUpdate = nullptr);

  // Stops a run in progress, then starts a fresh count with the stored values.
  DelayForFrames& Start();
  static std::shared_ptr<DelayForFrames> Start(int numFrames, DelayCallback callbackDone,
                                               DelayCallback callbackUpdate = nullptr);
  // Harmless when not started or already over.
  void Stop();

  // With numFrames = N >= 1, first resumed in frame F: callbackUpdate in frames F..F+N-1, then
  // callbackDone in frame F+N. With N <= 0 only callbackDone, at the first resumption.
  static std::shared_ptr<keelson::engine::Routine> Run(int numFrames, DelayCallback callbackDone,
                                                       DelayCallback callbackUpdate = nullptr);
  // A task that completes when a delay of numFrames frames ends. A delay that never ends (its
  // component destroyed) leaves it incomplete; awaiting code is then dropped, not leaked.
  static keelson::engine::Task<void> Await(int numFrames);

 private:
  int _numFrames;
  DelayCallback _callbackUpdate;
  DelayCallback _callbackDone;
  std::shared_ptr<keelson::engine::RoutineHandle> _coroutine;
};

}  // namespace Keelson
