#pragma once
// The I/O side of the network layer: one asio io_context, run by exactly one thread at a time. While
// the main thread waits (for its next frame, or for network work) it runs the context itself, so a
// socket completion wakes only the thread that will handle it; while the main thread is busy for
// longer than a few milliseconds, a worker thread takes the context over and keeps the sockets moving
// until the main thread waits again. Either way a completion only queues its step on the main-thread
// dispatcher, through one producer, so the steps keep the order in which the operations completed.
//
// Shared by the service and each of its channels: sockets must not outlive their io_context, and a
// script may keep a channel after the service is gone.
#include <concurrentqueue/concurrentqueue.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Keelson {

class OneThreadSynchronizationContext;

class IoWorker {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the main thread may go without running the context before the worker takes it.
  static constexpr std::chrono::milliseconds MainAwayLimit{5};

  IoWorker();
  ~IoWorker();
  IoWorker(const IoWorker&) = delete;
  IoWorker& operator=(const IoWorker&) = delete;

  asio::io_context& Context() { return context_; }

  // Whichever thread runs the context: queues a completed operation's step for the main thread. It
  // never runs at once, not even on the main thread: steps run in the dispatcher's drain.
  void Complete(std::function<void()> step);
  // Main thread: runs completions here until `deadline`, or until `done()` holds after one of them.
  void RunHere(Clock::time_point deadline, const std::function<bool()>& done);
  // Any thread: makes a RunHere return to check `done()`.
  void Interrupt();

 private:
  // The worker thread: takes the context whenever the main thread has been away too long.
  void Serve();
  void RunUntilHandedBack();
  void Take();
  void Release();

  std::shared_ptr<OneThreadSynchronizationContext> dispatcher_;
  // Used only by the thread that runs the context, which the hand-over makes one at a time.
  moodycamel::ProducerToken producer_;
  asio::io_context context_{1};
  asio::executor_work_guard<asio::io_context::executor_type> work_;

  std::mutex mutex_;
  std::condition_variable turn_;        // the worker's periodic look
  std::condition_variable handedBack_;  // the worker has let go
  bool mainRuns_ = false;
  bool workerRuns_ = false;
  bool stopping_ = false;
  Clock::time_point releasedAt_{};  // the clock's epoch: the worker starts with the context
  std::atomic<bool> handBack_{false};
  std::thread thread_;
};

}  // namespace Keelson
