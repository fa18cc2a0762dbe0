#pragma once
// A value known now, where an interface also takes one that arrives later (a context made on
// another thread gives its largest texture that way).
#include <future>
#include <utility>

namespace keelson::engine {

template <class T>
std::shared_future<T> ReadyFuture(T value) {
  std::promise<T> promise;
  promise.set_value(std::move(value));
  return promise.get_future().share();
}

}  // namespace keelson::engine
