#pragma once
// LiveArray<T>: a native list that scripts see as an Array of T and change in place. Every operation
// on it reads the list anew through `read`, and every change writes the whole list back through
// `write`, so `list.push(x)` reaches native code and what native code changed is seen at once. It
// is a Proxy over an Array: Array.isArray holds and the Array methods (join, every, push, splice,
// iteration) work on it as on any array. A change that would leave an element that does not convert
// to T, or a hole (a native list has none), throws and writes nothing; deleting the last element
// shortens the list, as the Array methods expect. Each read of the property gives a new proxy over
// the same list. It cannot be frozen or made non-extensible, since the list goes on changing.
#include <jsapi.h>

#include <functional>
#include <vector>

#include "platform/jsrt/binding_array.h"
#include "platform/jsrt/binding_callback.h"

namespace keelson::js {

template <class T>
struct LiveArray {
  std::function<std::vector<T>()> read;
  std::function<void(std::vector<T>)> write;
};

namespace detail {
// The proxy over script functions `read` (the list as a fresh array) and `write` (takes an array).
void NewLiveArray(JSContext* cx, JS::HandleValue read, JS::HandleValue write, JS::MutableHandleValue out);
}  // namespace detail

template <class T>
struct Convert<LiveArray<T>> {
  static void To(JSContext* cx, const LiveArray<T>& list, JS::MutableHandleValue out) {
    JS::RootedValue read(cx), write(cx);
    Convert<std::function<ScriptArray<T>()>>::To(
        cx, [read = list.read] { return ScriptArray<T>{read()}; }, &read);
    Convert<std::function<void(ScriptArray<T>)>>::To(
        cx, [write = list.write](ScriptArray<T> items) { write(std::move(items.items)); }, &write);
    detail::NewLiveArray(cx, read, write, out);
  }
  static TypeRef Describe() { return Convert<ScriptArray<T>>::Describe(); }
};

}  // namespace keelson::js
