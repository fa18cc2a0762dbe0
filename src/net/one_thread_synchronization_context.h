#pragma once
// The main thread's dispatcher for socket completions and, once the network service exists, for every
// task continuation. Other threads only enqueue on a lock-free queue; the main thread drains it once
// per frame. A Post from the main thread itself runs at once, on the caller's stack.
//
// While the main thread waits (for its next frame, or in WaitForWork) it runs the network's socket
// completions itself, so that one arriving packet wakes one thread; the steps they queue still run in
// the next drain.
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/main_thread.h"

namespace Keelson {

class IoWorker;

class OneThreadSynchronizationContext final : public keelson::engine::SynchronizationContext {
 public:
  // Created on first use; the creating thread is the main thread for the rest of the process.
  static OneThreadSynchronizationContext& Instance();
  static const std::shared_ptr<OneThreadSynchronizationContext>& SharedInstance();

  void Post(std::function<void()> work) override;
  // Runs queued work, oldest first, until the queue is empty (work posted meanwhile included). A
  // throwing action ends the drain; what is still queued runs in the next one.
  void Update();
  void Drain() override { Update(); }
  // Runs the socket completions of the network's I/O until `deadline` (the frame still starts on
  // time: at most one completion per operation in flight can arrive, and each only queues its step).
  void WaitUntil(std::chrono::steady_clock::time_point deadline) override;
  // Blocks the main thread until work is queued (a socket completion, or work another thread posts)
  // or `timeout` passes; returns at once when work is queued. For loops that would otherwise spin
  // while waiting for the network.
  void WaitForWork(std::chrono::microseconds timeout);

  // Main thread: the I/O whose completions the waits run (the newest network service's).
  void RunWhileWaiting(std::weak_ptr<IoWorker> io);
  // For the one thread at a time that runs an I/O context: completions keep their order.
  moodycamel::ProducerToken NewProducer() { return moodycamel::ProducerToken(queue); }
  // Queues `work` from that thread; never runs it at once.
  void Enqueue(moodycamel::ProducerToken& producer, std::function<void()> work);

 private:
  OneThreadSynchronizationContext() = default;
  // After queueing: wakes the main thread if it waits for work.
  void Wake();

  std::thread::id mainThreadId = std::this_thread::get_id();
  moodycamel::ConcurrentQueue<std::function<void()>> queue;
  // Set while the main thread sleeps in WaitForWork; posters wake it only then.
  std::atomic<bool> sleeping{false};
  std::mutex wakeMutex;
  std::condition_variable wake;
  // Guarded by wakeMutex: the I/O the waits run, and the one WaitForWork runs now (a poster
  // interrupts it).
  std::weak_ptr<IoWorker> io_;
  IoWorker* waitingIo_ = nullptr;
};

}  // namespace Keelson
