#include "platform/engine/frame_pacer.h"

#include "platform/engine/engine.h"
#include "platform/engine/main_thread.h"

namespace keelson::engine {

FramePacer::FramePacer(double framesPerSecond)
    : period_(framesPerSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(1.0 / framesPerSecond))
                                  : Clock::duration::zero()),
      last_(Clock::now()),
      next_(last_) {}

void FramePacer::Step(Engine& engine) {
  const auto now = Clock::now();
  const double delta = first_ ? std::chrono::duration<double>(period_).count()
                              : std::chrono::duration<double>(now - last_).count();
  first_ = false;
  last_ = now;
  engine.Step(delta);
  if (period_ == Clock::duration::zero()) return;
  next_ += period_;
  if (next_ < Clock::now()) next_ = Clock::now();  // a slow frame does not make the next ones rush
  MainThread::Context().WaitUntil(next_);
}

}  // namespace keelson::engine
