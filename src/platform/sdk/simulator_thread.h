#pragma once
// The thread a simulated service answers from, as an outside SDK answers from threads of its own:
// jobs run there in the order of their due times (in submission order when equal). Destruction drops
// the jobs not yet due and joins the thread; a job must not destroy its own SimulatorThread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace keelson::sdk {

class SimulatorThread {
 public:
  using Clock = std::chrono::steady_clock;

  SimulatorThread();
  ~SimulatorThread();
  SimulatorThread(const SimulatorThread&) = delete;
  SimulatorThread& operator=(const SimulatorThread&) = delete;

  // Any thread: runs `job` on this thread once `delay` has passed.
  void After(Clock::duration delay, std::function<void()> job);
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> jobs_;
  uint64_t submitted_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace keelson::sdk
