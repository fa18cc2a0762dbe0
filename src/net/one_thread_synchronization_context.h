#pragma once
// The main thread's dispatcher for socket completions and, once the network service exists, for every
// task continuation. Other threads only enqueue on a lock-free queue; the main thread drains it once
// per frame. A Post from the main thread itself runs at once, on the caller's stack.
#include <concurrentqueue/concurrentqueue.h>

#include <functional>
#include <memory>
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

 private:
  OneThreadSynchronizationContext() = default;

  std::thread::id mainThreadId = std::this_thread::get_id();
  moodycamel::ConcurrentQueue<std::function<void()>> queue;
};

}  // namespace Keelson
