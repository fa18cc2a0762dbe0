#pragma once
// Operation handles: what every request of the content system returns. A handle can be awaited
// (co_await handle, or handle.GetTask()), yielded from a routine (handle.Wait()), or polled for its
// status, result, fraction complete and error text. Loads hold their references until the handle is
// released through the content system; a failed operation completes with an empty result and its
// error text, after the content system has written that error to the engine log. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/assets/content_error.h"
#include "platform/engine/routine.h"
#include "platform/engine/task.h"

namespace keelson::assets {

enum class OperationStatus { None, Succeeded, Failed };

std::string_view OperationStatusName(OperationStatus status);  // "None", "Succeeded", "Failed"

class OperationState : public engine::AsyncOperation {
 public:
  OperationStatus Status() const { return status_; }
  bool IsDone() const override { return status_ != OperationStatus::None; }
  float Progress() const override;
  const std::string& Error() const { return error_; }
  bool Released() const { return released_; }

  // Content system side.
  void SetProgressSource(std::function<float()> source) { progress_ = std::move(source); }
  void SetReleaseAction(std::function<void()> action) { releaseAction_ = std::move(action); }
  // Gives back what the operation holds. Throws ContentError when it was already released.
  void Release();
  void SetAutoRelease(bool autoRelease) { autoRelease_ = autoRelease; }

 protected:
  void MarkDone(OperationStatus status, std::string error);

 private:
  OperationStatus status_ = OperationStatus::None;
  std::string error_;
  bool released_ = false;
  bool autoRelease_ = false;
  std::function<float()> progress_;
  std::function<void()> releaseAction_;
};

template <class T>
class TypedOperation final : public OperationState {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  TypedOperation() : task_(source_.GetTask()) {}

  const Stored& Result() const { return result_; }
  const engine::Task<T>& GetTask() const { return task_; }

  template <class... V>
  void Succeed(V&&... value) {
    if constexpr (!std::is_void_v<T>) result_ = Stored(std::forward<V>(value)...);
    MarkDone(OperationStatus::Succeeded, "");
    Complete();
  }
  void Fail(std::string error) {
    MarkDone(OperationStatus::Failed, std::move(error));
    Complete();
  }

 private:
  void Complete() {
    if constexpr (std::is_void_v<T>)
      source_.TrySetResult();
    else
      source_.TrySetResult(result_);
  }
  Stored result_{};
  engine::TaskSource<T> source_;
  engine::Task<T> task_;
};

template <class T>
class OperationHandle {
 public:
  OperationHandle() = default;
  explicit OperationHandle(std::shared_ptr<TypedOperation<T>> state) : state_(std::move(state)) {}

  // False for an empty handle and once the operation has been released.
  bool IsValid() const { return state_ && !state_->Released(); }
  OperationStatus Status() const { return Checked().Status(); }
  bool IsDone() const { return Checked().IsDone(); }
  // Fraction complete, 0 to 1.
  float PercentComplete() const { return Checked().Progress(); }
  const std::string& Error() const { return Checked().Error(); }
  decltype(auto) Result() const { return Checked().Result(); }
  // The task and the wait stay usable after a release: an operation that releases itself on completion
  // is still awaited for its result.
  const engine::Task<T>& GetTask() const { return NonEmpty().GetTask(); }
  auto operator co_await() const { return GetTask().operator co_await(); }
  // For routines: yield this to resume once the operation is done.
  std::shared_ptr<engine::AsyncOperation> Wait() const {
    NonEmpty();
    return state_;
  }

  const std::shared_ptr<TypedOperation<T>>& State() const { return state_; }
  friend bool operator==(const OperationHandle& a, const OperationHandle& b) { return a.state_ == b.state_; }

 private:
  TypedOperation<T>& NonEmpty() const {
    if (!state_) throw ContentError("the operation handle is empty");
    return *state_;
  }
  TypedOperation<T>& Checked() const {
    if (!IsValid()) throw ContentError("the operation handle is invalid (empty or released)");
    return *state_;
  }
  std::shared_ptr<TypedOperation<T>> state_;
};

}  // namespace keelson::assets
