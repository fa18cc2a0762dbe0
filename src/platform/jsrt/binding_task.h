#pragma once
// Tasks reach scripts as promises: the promise settles on the main thread once the task has finished
// (resolved with the converted result, or rejected with the native failure) and its reactions run
// in the environment's next tick. A promise whose environment was disposed meanwhile is dropped, and
// one made for a call that disposed its own environment never settles.
#include <jsapi.h>

#include <exception>
#include <memory>

#include "platform/engine/task.h"
#include "platform/jsrt/binding_callback.h"

namespace keelson::js::detail {

// Settles `promise`: `resolve` produces the value; a native failure it throws rejects the promise.
void SettlePromise(const std::shared_ptr<ScriptObjectRef>& promise,
                   const std::function<void(JSContext*, JS::MutableHandleValue)>& resolve);
JSObject* NewPendingPromise(JSContext* cx);
// Whether the environment the context is in has been disposed, as a native call may do to its own.
bool CurrentEnvironmentDisposed(JSContext* cx);

}  // namespace keelson::js::detail

namespace keelson::js {

template <class T>
struct Convert<engine::Task<T>> {
  static void To(JSContext* cx, const engine::Task<T>& task, JS::MutableHandleValue out) {
    if (!task.Valid()) throw detail::BindingError(detail::ErrorKind::TypeError, "the task is empty");
    JS::RootedObject promise(cx, detail::NewPendingPromise(cx));
    out.setObject(*promise);
    if (detail::CurrentEnvironmentDisposed(cx)) return;  // the call ended its caller's environment
    auto ref = std::make_shared<detail::ScriptObjectRef>(cx, promise);
    task.OnDone([ref, task] {
      detail::SettlePromise(ref, [&task](JSContext* cx, JS::MutableHandleValue value) {
        if constexpr (std::is_void_v<T>) {
          task.Result();
          value.setUndefined();
        } else {
          Result<T>::To(cx, task.Result(), value);
        }
      });
    });
  }
  static TypeRef Describe() { return TypeRef{TypeRef::Kind::Promise, {}, nullptr, {Result<T>::Describe()}}; }
};

}  // namespace keelson::js
