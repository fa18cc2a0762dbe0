#pragma once
// Frames outside Engine::Run, for the phases that last until something has finished rather than for
// a number of frames: the game's start (content update, script preload) and script tests.
#include <chrono>

#include "platform/engine/engine.h"

namespace keelson::host {

class FramePacer {
 public:
  // 0 frames per second: no pause between frames.
  explicit FramePacer(double framesPerSecond);
  // One frame with the time since the previous one, then a pause until the next one is due.
  void Step(engine::Engine& engine);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration period_;
  Clock::time_point last_;
  Clock::time_point next_;
  bool first_ = true;
};

}  // namespace keelson::host
