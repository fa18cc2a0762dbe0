#pragma once
// Threads that run queued jobs, higher priority first and in order within one priority. The content
// system keeps one pool for reading and decoding and one single-thread pool for HTTP transfers.
// Destruction waits for the running jobs and drops the queued ones. Traces name the threads after the
// pool and show each job as a span.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace keelson::assets {

class WorkerPool {
 public:
  WorkerPool(std::string name, int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> job, int priority = 0);

 private:
  struct Job {
    int priority;
    uint64_t order;
    std::function<void()> run;
    bool operator<(const Job& other) const {
      return priority != other.priority ? priority < other.priority : order > other.order;
    }
  };
  void Loop(int index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Job> jobs_;
  uint64_t submitted_ = 0;
  bool stopping_ = false;
  std::string name_;
  std::vector<std::thread> threads_;
};

}  // namespace keelson::assets
