/*
 * Records which thread is the main one and carries posted work to it. Post goes to the installed
 * context; DrainAll first empties the contexts that were replaced, oldest first, then the
 * installed one.
 */
#include "platform/engine/main_thread.h"

#include <atomic>
#include <utility>

namespace keelson::engine {

namespace {
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};
std::mutex gContextMutex;
std::shared_ptr<SynchronizationContext> gContext = std::make_shared<QueueSynchronizationContext>();
std::vector<std::shared_ptr<SynchronizationContext>> gRetired;

// Returns a shared copy, so the context outlives the lock even if another is installed during a
// Post.
std::shared_ptr<SynchronizationContext> CurrentContext() {
  std::lock_guard lock(gContextMutex);
  return gContext;
}
}  // namespace

void QueueSynchronizationContext::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
}

void QueueSynchronizationContext::Drain() {
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      // The batch runs without the lock, so work may post more; the loop picks that up until the
      // queue is empty.
      batch.swap(queue_);
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      try {
        batch[i]();
      } catch (...) {
        // Keep what was not run yet, in order, ahead of anything posted meanwhile.
        std::lock_guard lock(mutex_);
        // If B of A, B, C throws after D was posted, the queue becomes C, D; B is not retried.
        queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin() + i + 1),
                      std::make_move_iterator(batch.end()));
        throw;
      }
    }
  }
}

void MainThread::Adopt() { gMainThread = std::this_thread::get_id(); }
bool MainThread::IsCurrent() { return gMainThread.load() == std::this_thread::get_id(); }
std::thread::id MainThread::Id() { return gMainThread.load(); }

SynchronizationContext& MainThread::Context() { return *CurrentContext(); }

void MainThread::Post(std::function<void()> work) { CurrentContext()->Post(std::move(work)); }

void MainThread::SetContext(std::shared_ptr<SynchronizationContext> context) {
  std::lock_guard lock(gContextMutex);
  gRetired.push_back(std::exchange(gContext, std::move(context)));
}

void MainThread::DrainAll() {
  std::vector<std::shared_ptr<SynchronizationContext>> retired;
  {
    std::lock_guard lock(gContextMutex);
    retired.swap(gRetired);
  }
  for (size_t i = 0; i < retired.size(); ++i) {
    try {
      retired[i]->Drain();
    } catch (...) {
      // The failed context keeps its unrun work; it and those after it stay retired for next time.
      std::lock_guard lock(gContextMutex);
      // Inserted at the front, they stay ahead of contexts retired during this drain.
      gRetired.insert(gRetired.begin(), retired.begin() + static_cast<std::ptrdiff_t>(i), retired.end());
      throw;
    }
  }
  Context().Drain();
}

void MainThread::ResetContext() {
  // Declared before the lock, these are destroyed after it is released, so destructors of dropped
  // work can post without deadlock.
  std::shared_ptr<SynchronizationContext> dropped;
  std::vector<std::shared_ptr<SynchronizationContext>> retired;
  std::lock_guard lock(gContextMutex);
  dropped = std::exchange(gContext, std::make_shared<QueueSynchronizationContext>());
  retired.swap(gRetired);
}

}  // namespace keelson::engine
