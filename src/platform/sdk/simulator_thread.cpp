/*
 * Runs delayed jobs one at a time on its own thread, from a map ordered by due time, then
 * submission number. After and the destructor change the shared state under the mutex, then wake
 * Loop to look again.
 */
#include "platform/sdk/simulator_thread.h"

namespace keelson::sdk {

SimulatorThread::SimulatorThread() : thread_([this] { Loop(); }) {}

SimulatorThread::~SimulatorThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SimulatorThread::After(Clock::duration delay, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace(std::make_pair(Clock::now() + delay, submitted_++), std::move(job));
  }
  wake_.notify_all();
}

void SimulatorThread::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = jobs_.begin();
    if (first->first.first > Clock::now()) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    std::function<void()> job = std::move(first->second);
    jobs_.erase(first);
    // Unlocked while the job runs, so it can call After without deadlock.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace keelson::sdk
