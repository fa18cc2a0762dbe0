#pragma once
// Main-thread tasks for the host's asynchronous operations.
//
// A Task<T> is a C++20 coroutine that starts at once and runs until its first co_await. Awaiting a
// task always resumes on the main thread: the continuation is posted to the main thread's
// synchronization context, whichever thread completed the task. A failure propagates to every
// awaiter; a failure nobody looked at (a fire-and-forget task) is written to the engine log as an
// unhandled failure when the last reference to the task goes away.
//
// TaskSource<T> completes a task by hand (from any thread). When every producer of a task (its
// coroutine, or its sources) is gone without completing it, the task can never finish: the
// coroutines waiting for it are destroyed, on the main thread, instead of leaking.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/main_thread.h"

namespace keelson::engine {

namespace detail {

// Owns a suspended coroutine frame until it is resumed; destroys it if it never is.
class SuspendedFrame {
 public:
  explicit SuspendedFrame(std::coroutine_handle<> frame) : frame_(frame) {}
  SuspendedFrame(const SuspendedFrame&) = delete;
  SuspendedFrame& operator=(const SuspendedFrame&) = delete;
  ~SuspendedFrame() {
    if (frame_) frame_.destroy();
  }
  void Resume() { std::exchange(frame_, nullptr).resume(); }

 private:
  std::coroutine_handle<> frame_;
};

class TaskStateBase : public std::enable_shared_from_this<TaskStateBase> {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase();

  bool Done() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  bool Faulted() const {
    std::lock_guard lock(mutex_);
    return done_ && error_;
  }
  // True: the frame waits and will be resumed on the main thread. False: already done.
  bool Wait(std::coroutine_handle<> frame);
  void OnDone(std::function<void()> callback);
  void AddProducer() {
    std::lock_guard lock(mutex_);
    ++producers_;
  }
  void ReleaseProducer();
  // Marks the failure as seen and rethrows it.
  void RethrowIfFailed();
  // Hands over the coroutines waiting for this task; they will not be resumed by it.
  std::vector<std::coroutine_handle<>> TakeWaiting();
  void RequireDone() const;

 protected:
  // Called with the value stored (or the failure set) under the lock.
  template <class Store>
  bool Finish(Store store) {
    std::vector<std::coroutine_handle<>> frames;
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      store();
      done_ = true;
      frames.swap(frames_);
      callbacks.swap(callbacks_);
      StopWaiting();
    }
    Notify(std::move(frames), std::move(callbacks));
    return true;
  }
  std::exception_ptr error_;
  mutable std::mutex mutex_;

 private:
  static void Notify(std::vector<std::coroutine_handle<>> frames, std::vector<std::function<void()>> callbacks);
  // Leaves the list of states with waiting coroutines; called under mutex_.
  void StopWaiting();
  bool done_ = false;
  bool observed_ = false;
  int producers_ = 0;
  std::vector<std::coroutine_handle<>> frames_;
  std::vector<std::function<void()>> callbacks_;
};

template <class T>
class TaskState final : public TaskStateBase {
 public:
  bool SetValue(T value) {
    return Finish([&] { value_.emplace(std::move(value)); });
  }
  bool SetError(std::exception_ptr error) {
    return Finish([&] { error_ = error; });
  }
  T Get() {
    RequireDone();
    RethrowIfFailed();
    std::lock_guard lock(mutex_);
    return *value_;
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
 public:
  bool SetValue() {
    return Finish([] {});
  }
  bool SetError(std::exception_ptr error) {
    return Finish([&] { error_ = error; });
  }
  void Get() {
    RequireDone();
    RethrowIfFailed();
  }
};

template <class T, class Task>
struct PromiseBase {
  std::shared_ptr<TaskState<T>> state = [] {
    auto s = std::make_shared<TaskState<T>>();
    s->AddProducer();
    return s;
  }();
  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  ~PromiseBase() { state->ReleaseProducer(); }
  Task get_return_object() { return Task(state); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->SetError(std::current_exception()); }
};

}  // namespace detail

// Frees every coroutine still waiting for a task. Once the engine has ended nothing resumes them, and
// a coroutine that owns what would complete its own wait (an operation holding its task's source)
// would otherwise never be freed. The engine calls this when it ends.
void DestroyWaitingCoroutines();

template <class T = void>
class Task {
 public:
  struct promise_type : detail::PromiseBase<T, Task> {
    void return_value(T value) { this->state->SetValue(std::move(value)); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  // A finished task: FromResult(value), or FromResult() for Task<void>.
  template <class... V>
  static Task FromResult(V&&... value) {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->SetValue(std::forward<V>(value)...);
    return Task(std::move(state));
  }
  static Task FromException(std::exception_ptr error) {
    auto state = std::make_shared<detail::TaskState<T>>();
    state->SetError(error);
    return Task(std::move(state));
  }

  bool Valid() const { return state_ != nullptr; }
  bool IsDone() const { return state_->Done(); }
  bool IsFaulted() const { return state_->Faulted(); }
  // The result of a finished task; rethrows its failure. Throws std::logic_error while it runs.
  T Result() const { return state_->Get(); }
  // Runs on the main thread once the task has finished (at once, posted, when it already has).
  void OnDone(std::function<void()> callback) const { state_->OnDone(std::move(callback)); }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<detail::TaskState<T>> state;
      bool await_ready() const { return state->Done(); }
      bool await_suspend(std::coroutine_handle<> frame) { return state->Wait(frame); }
      T await_resume() { return state->Get(); }
    };
    return Awaiter{state_};
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

template <>
struct Task<void>::promise_type : detail::PromiseBase<void, Task<void>> {
  void return_void() { this->state->SetValue(); }
};

// Completes a task by hand, from any thread. Move-only; each source is one producer of its task.
template <class T = void>
class TaskSource {
 public:
  TaskSource() : state_(std::make_shared<detail::TaskState<T>>()) { state_->AddProducer(); }
  TaskSource(TaskSource&& other) noexcept = default;
  TaskSource& operator=(TaskSource&& other) noexcept {
    if (this != &other) {
      Release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~TaskSource() { Release(); }

  Task<T> GetTask() const { return Task<T>(state_); }

  // False when the task had already finished.
  template <class... V>
  bool TrySetResult(V&&... value) {
    return state_->SetValue(std::forward<V>(value)...);
  }
  bool TrySetException(std::exception_ptr error) { return state_->SetError(error); }
  template <class... V>
  void SetResult(V&&... value) {
    if (!TrySetResult(std::forward<V>(value)...)) throw std::logic_error("the task has already finished");
  }
  void SetException(std::exception_ptr error) {
    if (!TrySetException(error)) throw std::logic_error("the task has already finished");
  }

 private:
  void Release() {
    if (state_) state_->ReleaseProducer();
    state_.reset();
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace keelson::engine
