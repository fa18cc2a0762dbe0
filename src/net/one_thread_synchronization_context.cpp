#include "net/one_thread_synchronization_context.h"

namespace Keelson {

const std::shared_ptr<OneThreadSynchronizationContext>& OneThreadSynchronizationContext::SharedInstance() {
  static const std::shared_ptr<OneThreadSynchronizationContext> instance(new OneThreadSynchronizationContext);
  return instance;
}

OneThreadSynchronizationContext& OneThreadSynchronizationContext::Instance() { return *SharedInstance(); }

void OneThreadSynchronizationContext::Post(std::function<void()> work) {
  if (std::this_thread::get_id() == mainThreadId) {
    work();
    return;
  }
  queue.enqueue(std::move(work));
  // Pairs with the fence in WaitForWork: either the sleeper sees the work or the poster sees it asleep.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Only the first poster wakes the sleeper; a burst of completions costs one wake-up.
  if (sleeping.load(std::memory_order_relaxed) && sleeping.exchange(false, std::memory_order_relaxed)) {
    // Taking the lock orders this after the sleeper's check; notifying after it lets the sleeper
    // run at once instead of waking into a held mutex.
    { std::lock_guard lock(wakeMutex); }
    wake.notify_one();
  }
}

void OneThreadSynchronizationContext::WaitForWork(std::chrono::microseconds timeout) {
  std::unique_lock lock(wakeMutex);
  sleeping.store(true, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (queue.size_approx() == 0) wake.wait_for(lock, timeout);
  sleeping.store(false, std::memory_order_relaxed);
}

void OneThreadSynchronizationContext::Update() {
  // A local action: work may drain the queue again from inside (a script calling TService.Update).
  std::function<void()> action;
  while (queue.try_dequeue(action)) {
    std::function<void()> running = std::move(action);
    running();
  }
}

}  // namespace Keelson
