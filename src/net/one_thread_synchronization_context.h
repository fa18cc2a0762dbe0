#pragma once
// The main thread's dispatcher for socket completions and, once the network service exists, for every
// task continuation. Other threads only enqueue on a lock-free queue; the main thread drains it once
// per frame. A Post from the main thread itself runs at once, on the caller's stack.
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
  // Blocks the main thread until another thread posts work or `timeout` passes; returns at once
  // when work is queued. For loops that would otherwise spin while waiting for the network.
  void WaitForWork(std::chrono::microseconds timeout);

 private:
  OneThreadSynchronizationContext() = default;

  std::thread::id mainThreadId = std::this_thread::get_id();
  moodycamel::ConcurrentQueue<std::function<void()>> queue;
  // Set while the main thread sleeps in WaitForWork; posters wake it only then.
  std::atomic<bool> sleeping{false};
  std::mutex wakeMutex;
  std::condition_variable wake;
};

}  // namespace Keelson
