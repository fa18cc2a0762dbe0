#include "platform/engine/task.h"

#include "platform/engine/engine_log.h"

namespace keelson::engine::detail {

namespace {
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
  if (error_ && !observed_) EngineLog::Exception("Unhandled failure in a task: " + Describe(error_));
}

bool TaskStateBase::Wait(std::coroutine_handle<> frame) {
  std::lock_guard lock(mutex_);
  if (done_) return false;
  frames_.push_back(frame);
  return true;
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
    auto owned = std::make_shared<SuspendedFrame>(frame);
    MainThread::Post([owned] { owned->Resume(); });
  }
  for (auto& callback : callbacks) MainThread::Post(std::move(callback));
}

void TaskStateBase::ReleaseProducer() {
  std::vector<std::coroutine_handle<>> orphans;
  {
    std::lock_guard lock(mutex_);
    if (--producers_ > 0 || done_) return;
    orphans.swap(frames_);
    callbacks_.clear();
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
