#include "net/io_worker.h"

#include <asio/post.hpp>
#include <exception>
#include <string>

#include "net/one_thread_synchronization_context.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/profiler.h"

namespace Keelson {

namespace {

// One handler; what it throws is logged and the context goes on.
void RunOne(asio::io_context& context, std::chrono::microseconds timeout) {
  try {
    context.run_one_for(timeout);
  } catch (const std::exception& e) {
    keelson::engine::EngineLog::Exception(std::string("network I/O: ") + e.what());
  }
}

}  // namespace

IoWorker::IoWorker()
    : dispatcher_(OneThreadSynchronizationContext::SharedInstance()),
      producer_(dispatcher_->NewProducer()),
      work_(asio::make_work_guard(context_)) {
  thread_ = std::thread([this] {
    keelson::engine::Profiler::NameThisThread("network I/O");
    Serve();
  });
}

IoWorker::~IoWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  turn_.notify_all();
  work_.reset();
  context_.stop();
  thread_.join();
}

void IoWorker::Complete(std::function<void()> step) { dispatcher_->Enqueue(producer_, std::move(step)); }

void IoWorker::Interrupt() {
  asio::post(context_, [] {});
}

void IoWorker::Serve() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!mainRuns_ && Clock::now() - releasedAt_ >= MainAwayLimit) {
      workerRuns_ = true;
      lock.unlock();
      RunUntilHandedBack();
      lock.lock();
      workerRuns_ = false;
      handedBack_.notify_all();
      continue;
    }
    // A periodic look instead of a signal from every release: the main thread lets go of the
    // context once a frame (or once a packet, in a loop that waits for work) and must not pay a
    // wake-up for it.
    turn_.wait_for(lock, MainAwayLimit);
  }
}

void IoWorker::RunUntilHandedBack() {
  while (!handBack_.load(std::memory_order_acquire) && !context_.stopped())
    RunOne(context_, std::chrono::hours(1));
}

void IoWorker::Take() {
  std::unique_lock lock(mutex_);
  mainRuns_ = true;
  if (!workerRuns_) return;
  handBack_.store(true, std::memory_order_release);
  Interrupt();  // the worker is most likely blocked waiting for the sockets
  handedBack_.wait(lock, [this] { return !workerRuns_; });
  handBack_.store(false, std::memory_order_relaxed);
}

void IoWorker::Release() {
  std::lock_guard lock(mutex_);
  mainRuns_ = false;
  releasedAt_ = Clock::now();
}

void IoWorker::RunHere(Clock::time_point deadline, const std::function<bool()>& done) {
  Take();
  struct Released {
    IoWorker& io;
    ~Released() { io.Release(); }
  } released{*this};
  for (;;) {
    if (done && done()) return;
    const auto now = Clock::now();
    if (now >= deadline || context_.stopped()) return;
    RunOne(context_, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now) +
                         std::chrono::microseconds(1));
  }
}

}  // namespace Keelson
