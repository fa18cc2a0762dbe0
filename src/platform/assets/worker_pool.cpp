#include "platform/assets/worker_pool.h"

namespace keelson::assets {

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { Loop(); });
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

void WorkerPool::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = jobs_.top();
      jobs_.pop();
    }
    job.run();
  }
}

}  // namespace keelson::assets
