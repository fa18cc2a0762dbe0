/*
 * Implements the shared state behind a task: coroutines and callbacks queue under its mutex, and
 * completion posts them to the main thread. A state with queued coroutines is also listed in a
 * global map, so that they can be freed when the engine ends. Where both locks are held, the
 * state's mutex is taken before the global one.
 */
#include "platform/engine/task.h"

#include <unordered_map>
#include <utility>

#include "platform/engine/engine_log.h"

namespace keelson::engine::detail {

namespace {

// The states that have coroutines waiting, for DestroyWaitingCoroutines.
std::mutex gWaitingMutex;
std::unordered_map<const TaskStateBase*, std::weak_ptr<TaskStateBase>>& Waiting() {
  static std::unordered_map<const TaskStateBase*, std::weak_ptr<TaskStateBase>> states;
  return states;
}

std::string Describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown error";
  }
}
}  // namespace

TaskStateBase::~TaskStateBase() {
  {
    std::lock_guard lock(gWaitingMutex);
    Waiting().erase(this);
  }
  if (error_ && !observed_) EngineLog::Exception("Unhandled failure in a task: " + Describe(error_));
}

bool TaskStateBase::Wait(std::coroutine_handle<> frame) {
  std::lock_guard lock(mutex_);
  // The task may finish between the awaiter's ready check and this lock; returning false then lets
  // the coroutine carry on at once instead of joining a queue that has already been emptied.
  if (done_) return false;
  frames_.push_back(frame);
  std::lock_guard waitingLock(gWaitingMutex);
  Waiting().emplace(this, weak_from_this());
  return true;
}

void TaskStateBase::StopWaiting() {
  std::lock_guard lock(gWaitingMutex);
  Waiting().erase(this);
}

std::vector<std::coroutine_handle<>> TaskStateBase::TakeWaiting() {
  std::lock_guard lock(mutex_);
  StopWaiting();
  return std::exchange(frames_, {});
}

void TaskStateBase::OnDone(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    if (!done_) {
      callbacks_.push_back(std::move(callback));
      return;
    }
  }
  MainThread::Post(std::move(callback));
}

void TaskStateBase::Notify(std::vector<std::coroutine_handle<>> frames,
                           std::vector<std::function<void()>> callbacks) {
  for (auto frame : frames) {
    // The posted callback owns the frame, so if it is discarded without running, the coroutine is
    // destroyed rather than leaked.
    auto owned = std::make_shared<SuspendedFrame>(frame);
    MainThread::Post([owned] { owned->Resume(); });
  }
  for (auto& callback : callbacks) MainThread::Post(std::move(callback));
}

void TaskStateBase::ReleaseProducer() {
  std::vector<std::coroutine_handle<>> orphans;
  {
    std::lock_guard lock(mutex_);
    // Waiters are orphaned only when the last producer leaves an unfinished task: with two
    // sources, releasing the first leaves one and returns here.
    if (--producers_ > 0 || done_) return;
    orphans.swap(frames_);
    callbacks_.clear();
    StopWaiting();
  }
  // Nothing can complete this task any more; its waiters are freed on the main thread.
  for (auto frame : orphans) {
    auto owned = std::make_shared<SuspendedFrame>(frame);
    MainThread::Post([owned] {});
  }
}

void TaskStateBase::RethrowIfFailed() {
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    observed_ = true;
    error = error_;
  }
  if (error) std::rethrow_exception(error);
}

void TaskStateBase::RequireDone() const {
  if (!Done()) throw std::logic_error("the task has not finished yet");
}

}  // namespace keelson::engine::detail

namespace keelson::engine {

void DestroyWaitingCoroutines() {
  // Freeing a coroutine can free states that others wait for; go on until none is left.
  for (;;) {
    std::vector<std::weak_ptr<detail::TaskStateBase>> states;
    {
      // Only weak references are copied under the global lock. TakeWaiting and a state's
      // destructor take that lock themselves, so it must be released before either runs.
      std::lock_guard lock(detail::gWaitingMutex);
      for (auto& [state, weak] : detail::Waiting()) states.push_back(weak);
      detail::Waiting().clear();
    }
    if (states.empty()) return;
    for (auto& weak : states)
      if (auto state = weak.lock())
        for (auto frame : state->TakeWaiting()) frame.destroy();
  }
}

}  // namespace keelson::engine
