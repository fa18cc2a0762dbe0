/*
 * Runs submitted jobs on a fixed set of threads that share one queue under a mutex. Submit pushes
 * a job and wakes one thread; the destructor sets the stop flag, wakes them all and joins.
 */
#include "platform/assets/worker_pool.h"

#include "platform/engine/profiler.h"

namespace keelson::assets {

WorkerPool::WorkerPool(std::string name, int threads) : name_(std::move(name)) {
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this, i] { Loop(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::Submit(std::function<void()> job, int priority) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push({priority, submitted_++, std::move(job)});
  }
  wake_.notify_one();
}

void WorkerPool::Loop(int index) {
  engine::Profiler::NameThisThread(name_ + " " + std::to_string(index + 1));
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = jobs_.top();
      jobs_.pop();
    }
    // The lock is released by now, so other threads can take jobs while this one runs.
    engine::ProfileSpan span("content", name_);
    job.run();
  }
}

}  // namespace keelson::assets
