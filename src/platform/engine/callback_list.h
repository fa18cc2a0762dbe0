#pragma once
// An event: any number of subscribers, called in subscription order. Unsubscribing (even from inside a
// callback) is safe; a callback added while the event runs is first called at the next Invoke.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace keelson::engine {

template <class... Args>
class CallbackList {
 public:
  using Callback = std::function<void(Args...)>;
  using Token = uint64_t;

  Token Subscribe(Callback callback) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Entries>(*entries_);
    next->push_back({++lastToken_, std::make_shared<Callback>(std::move(callback))});
    entries_ = std::move(next);
    return lastToken_;
  }

  void Unsubscribe(Token token) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Entries>();
    for (const auto& e : *entries_)
      if (e.token != token) next->push_back(e);
    entries_ = std::move(next);
  }

  void Invoke(Args... args) const {
    std::shared_ptr<const Entries> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = entries_;
    }
    for (const auto& e : *snapshot) (*e.callback)(args...);
  }

  size_t Count() const {
    std::lock_guard lock(mutex_);
    return entries_->size();
  }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<Callback> callback;
  };
  using Entries = std::vector<Entry>;
  mutable std::mutex mutex_;
  std::shared_ptr<const Entries> entries_ = std::make_shared<Entries>();
  Token lastToken_ = 0;
};

}  // namespace keelson::engine
