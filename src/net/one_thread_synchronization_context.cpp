#include "net/one_thread_synchronization_context.h"

#include "net/io_worker.h"

namespace Keelson {

namespace {
// epoll waits in whole milliseconds, rounded up: the last one of a frame's wait is slept.
constexpr std::chrono::milliseconds kWaitGrain{1};
}  // namespace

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
  Wake();
}

void OneThreadSynchronizationContext::Enqueue(moodycamel::ProducerToken& producer,
                                              std::function<void()> work) {
  queue.enqueue(producer, std::move(work));
  // The main thread running the I/O itself looks at the queue after every completion.
  if (std::this_thread::get_id() != mainThreadId) Wake();
}

void OneThreadSynchronizationContext::Wake() {
  // Pairs with the fence in WaitForWork: either the sleeper sees the work or the poster sees it asleep.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Only the first poster wakes the sleeper; a burst of completions costs one wake-up.
  if (sleeping.load(std::memory_order_relaxed) && sleeping.exchange(false, std::memory_order_relaxed)) {
    // Taking the lock orders this after the sleeper's check; notifying after it lets the sleeper
    // run at once instead of waking into a held mutex.
    IoWorker* io = nullptr;
    {
      std::lock_guard lock(wakeMutex);
      io = waitingIo_;
      if (io) io->Interrupt();
    }
    if (!io) wake.notify_one();
  }
}

void OneThreadSynchronizationContext::RunWhileWaiting(std::weak_ptr<IoWorker> io) {
  std::lock_guard lock(wakeMutex);
  io_ = std::move(io);
}

void OneThreadSynchronizationContext::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::shared_ptr<IoWorker> io;
  {
    std::lock_guard lock(wakeMutex);
    io = io_.lock();
  }
  if (io && deadline - std::chrono::steady_clock::now() > kWaitGrain)
    io->RunHere(deadline - kWaitGrain, nullptr);
  std::this_thread::sleep_until(deadline);
}

void OneThreadSynchronizationContext::WaitForWork(std::chrono::microseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::shared_ptr<IoWorker> io;  // outlives the lock: the last owner joins the I/O thread
  std::unique_lock lock(wakeMutex);
  io = io_.lock();
  waitingIo_ = io.get();
  sleeping.store(true, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (queue.size_approx() == 0) {
    if (io) {
      lock.unlock();
      io->RunHere(deadline, [this] { return queue.size_approx() > 0; });
      lock.lock();
    } else {
      wake.wait_until(lock, deadline);
    }
  }
  sleeping.store(false, std::memory_order_relaxed);
  waitingIo_ = nullptr;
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
