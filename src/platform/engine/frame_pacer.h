#pragma once
// Steps an engine at a fixed rate (or as fast as it can): Engine::Run uses it, and so do phases that
// last until something has finished rather than for a number of frames (the game's start, tests).
#include <chrono>

namespace keelson::engine {

class Engine;

class FramePacer {
 public:
  // 0 frames per second: no pause between frames.
  explicit FramePacer(double framesPerSecond);
  // One frame with the time since the previous one, then a pause until the next one is due, spent in
  // the main thread's context (the network runs its socket completions there).
  void Step(Engine& engine);

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration period_;
  Clock::time_point last_;
  Clock::time_point next_;
  bool first_ = true;
};

}  // namespace keelson::engine
