#pragma once
// The main thread owns the engine. Other threads reach it only by posting work to the main thread's
// synchronization context, which the frame loop drains at the start of every frame. A subsystem may
// install its own context (the network service does); continuations of tasks go through whichever
// context is installed.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace keelson::engine {

class SynchronizationContext {
 public:
  virtual ~SynchronizationContext() = default;
  // Any thread. The work runs on the main thread.
  virtual void Post(std::function<void()> work) = 0;
  // Main thread: runs the posted work, oldest first.
  virtual void Drain() = 0;
  // Main thread, between frames: returns at `deadline`. A context may do work of its own meanwhile,
  // but never the posted work, which waits for the next drain.
  virtual void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
  }
};

// The default context: a locked queue. Post always queues, even on the main thread, so that work
// never runs nested inside the code that posted it; work posted while draining runs in the same drain.
class QueueSynchronizationContext final : public SynchronizationContext {
 public:
  void Post(std::function<void()> work) override;
  void Drain() override;

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

class MainThread {
 public:
  // Records the calling thread as the main thread (the engine does this when it is created).
  static void Adopt();
  static bool IsCurrent();
  static std::thread::id Id();

  // The installed context; main thread (the frame loop drains it).
  static SynchronizationContext& Context();
  // Installs a context. The previous one is retired, not dropped: what is still queued on it runs at
  // the next drain, before the new context's work, so nothing posted is lost or run out of turn.
  static void SetContext(std::shared_ptr<SynchronizationContext> context);
  // Main thread, once a frame: retired contexts, then the installed one.
  static void DrainAll();
  // Installs a fresh default context, dropping whatever was queued (an engine that ends does this).
  static void ResetContext();
  // Any thread.
  static void Post(std::function<void()> work);
};

}  // namespace keelson::engine
