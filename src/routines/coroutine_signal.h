#pragma once
// A signal whose listeners answer with routines, so that raising it can be waited on. Invoke returns
// a routine of three steps: the listeners, then the once-listeners (read afresh), then the
// once-listeners are cleared. Each step calls every listener of its list in order and yields the
// routine of the last one; under a CoroutineController that routine runs as a child before the next
// step, and an empty list costs one frame.
//
// A callback's identity is the callback object: two callbacks are the same when they are the same
// shared callable, as with OnUpdate.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/routine.h"

namespace Keelson {

template <class T>
class CoroutineSignal {
 public:
  using SignalCallback =
      std::shared_ptr<const std::function<std::shared_ptr<keelson::engine::Routine>(const T&)>>;

  static SignalCallback MakeCallback(
      std::function<std::shared_ptr<keelson::engine::Routine>(const T&)> callback) {
    return std::make_shared<const std::function<std::shared_ptr<keelson::engine::Routine>(const T&)>>(
        std::move(callback));
  }

  CoroutineSignal() : lists_(std::make_shared<Lists>()) {}
  CoroutineSignal(const CoroutineSignal&) = delete;
  CoroutineSignal& operator=(const CoroutineSignal&) = delete;

  // Each list holds a callback once; one callback may be in both.
  void AddListener(SignalCallback callback) { AddUnique(lists_->Listener, std::move(callback)); }
  void AddOnce(SignalCallback callback) { AddUnique(lists_->OnceListener, std::move(callback)); }
  // From the listeners only: a single once-listener cannot be removed.
  void RemovelListener(const SignalCallback& callback) {
    auto& list = lists_->Listener;
    auto found = std::find(list.begin(), list.end(), callback);
    if (found != list.end()) list.erase(found);
  }
  void ClearOnceListeners() { lists_->OnceListener.clear(); }
  void RemoveAllListeners() {
    lists_->Listener.clear();
    lists_->OnceListener.clear();
  }
  // Holds the same lists now; later changes to either signal leave the other alone.
  CoroutineSignal Clone() const { return CoroutineSignal(std::make_shared<Lists>(*lists_)); }

  std::shared_ptr<keelson::engine::Routine> Invoke(T signalParams) {
    return std::make_shared<InvokeRoutine>(lists_, std::move(signalParams));
  }

 private:
  struct Lists {
    std::vector<SignalCallback> Listener;
    std::vector<SignalCallback> OnceListener;
  };

  // Shares the lists, not the signal: a pending Invoke stays valid after the signal is gone.
  class InvokeRoutine final : public keelson::engine::Routine {
   public:
    InvokeRoutine(std::shared_ptr<Lists> lists, T signalParams)
        : lists_(std::move(lists)), signalParams_(std::move(signalParams)) {}

    bool MoveNext() override {
      switch (step_++) {
        case 0:
          current_ = CallAll(lists_->Listener);
          return true;
        case 1:
          current_ = CallAll(lists_->OnceListener);
          return true;
        case 2:
          lists_->OnceListener.clear();
          [[fallthrough]];
        default:
          current_ = nullptr;
          return false;
      }
    }
    keelson::engine::YieldValue Current() const override { return current_; }
    std::string TypeName() const override { return "CoroutineSignal"; }

   private:
    // Every listener runs, in order, over the list as it stood when the call began; only the last
    // one's routine is kept.
    std::shared_ptr<keelson::engine::Routine> CallAll(const std::vector<SignalCallback>& list) const {
      if (list.empty()) return nullptr;
      const auto snapshot = list;
      std::shared_ptr<keelson::engine::Routine> last;
      for (const auto& callback : snapshot) last = (*callback)(signalParams_);
      return last;
    }

    std::shared_ptr<Lists> lists_;
    T signalParams_;
    int step_ = 0;
    keelson::engine::YieldValue current_;
  };

  explicit CoroutineSignal(std::shared_ptr<Lists> lists) : lists_(std::move(lists)) {}

  static void AddUnique(std::vector<SignalCallback>& list, SignalCallback callback) {
    if (!callback) return;
    if (std::find(list.begin(), list.end(), callback) == list.end()) list.push_back(std::move(callback));
  }

  std::shared_ptr<Lists> lists_;
};

}  // namespace Keelson
