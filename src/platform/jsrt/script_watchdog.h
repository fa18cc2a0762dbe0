#pragma once
// The script watchdog: a thread that watches the main thread's outermost entries into script and,
// when one runs past the limit or a quit signal arrives while one runs, asks the engine for an
// interrupt. JS_RequestInterruptCallback is the only engine call the thread makes (the one that is
// safe off the main thread); the runtime's interrupt callback, on the main thread, decides and stops
// the script. The main thread pays a relaxed store per outermost entry and exit: no clock, no lock.
// The thread samples the running entry's id every tenth of the limit (5 to 250 ms), so an entry is
// stopped after the limit and at most two samples later, never before.
#include <jsapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace keelson::js::detail {

class ScriptWatchdog {
 public:
  explicit ScriptWatchdog(JSContext* cx);
  ~ScriptWatchdog();  // stops and joins the thread
  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

  // Zero turns the watchdog off.
  void SetLimit(std::chrono::milliseconds limit) { limitMs_ = limit.count(); }
  std::chrono::milliseconds Limit() const { return std::chrono::milliseconds(limitMs_.load()); }

  // Main thread: the outermost entry into script begins and ends; each entry has an id of its own.
  void Enter() { entry_.store(++lastEntry_, std::memory_order_relaxed); }
  void Leave() { entry_.store(0, std::memory_order_relaxed); }
  uint64_t RunningEntry() const { return entry_.load(std::memory_order_relaxed); }
  // Main thread: a debugger holds the game. When it lets go, the running entry's time starts again.
  void Hold() { ++held_; }
  void LetGo();
  bool Held() const { return held_ > 0; }

  // For the interrupt callback: whether the thread found `entry` past the limit, or running when a
  // quit signal came.
  bool Overdue(uint64_t entry) const { return entry && overdue_ == entry; }
  bool Signalled(uint64_t entry) const { return entry && signalled_ == entry; }

  // Async-signal-safe: wakes the thread, which interrupts the entry running now (if any).
  static void Signal();

 private:
  void Watch();

  JSContext* cx_;
  uint64_t lastEntry_ = 0;  // main thread only
  std::atomic<uint64_t> entry_{0};
  std::atomic<int> held_{0};
  std::atomic<int64_t> limitMs_{0};
  std::atomic<uint64_t> overdue_{0};
  std::atomic<uint64_t> signalled_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace keelson::js::detail
