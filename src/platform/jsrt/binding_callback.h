#pragma once
// Callbacks: a script function given where native code takes a std::function becomes a function
// object that keeps the script function alive and calls it in its environment. Calling it after the
// environment is disposed, or off the main thread, throws std::runtime_error; a script failure
// inside it throws ScriptError. A std::function that did not come from script reaches the script as
// a callable object. Callbacks are main-thread objects: copy and destroy them there. A native object
// holding a callback that refers back to the object's own wrapper lives until the environment is
// disposed (the script function is a root).
#include <jsapi.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/jsrt/binding_invoke.h"
#include "platform/jsrt/script_error.h"

namespace keelson::js::detail {

class EnvironmentState;

// A script object that native code keeps: traced while its environment lives, dropped when it is
// disposed. Main thread only.
class ScriptObjectRef {
 public:
  // In the environment the context is in; throws when it has been disposed.
  ScriptObjectRef(JSContext* cx, JSObject* object);
  ~ScriptObjectRef();
  ScriptObjectRef(const ScriptObjectRef&) = delete;
  ScriptObjectRef& operator=(const ScriptObjectRef&) = delete;

  JSObject* Get() const { return object_; }
  // Its environment while that is alive.
  std::shared_ptr<EnvironmentState> Environment() const { return env_.lock(); }
  // The same without taking a reference: null once the environment is disposed.
  EnvironmentState* LinkedEnvironment() const { return linkedTo_; }

 private:
  friend class EnvironmentState;
  friend class ScriptCall;
  std::weak_ptr<EnvironmentState> env_;
  EnvironmentState* linkedTo_ = nullptr;
  ScriptObjectRef* prev_ = nullptr;  // the environment's list of references
  ScriptObjectRef* next_ = nullptr;
  JS::Heap<JSObject*> object_;
};

// Native code calling into script: enters the object's environment for the duration.
class ScriptCall {
 public:
  // Throws std::runtime_error when the environment is gone or when called off the main thread.
  explicit ScriptCall(const ScriptObjectRef& target);
  ~ScriptCall();
  ScriptCall(const ScriptCall&) = delete;
  ScriptCall& operator=(const ScriptCall&) = delete;

  JSContext* Context() const { return cx_; }
  // Calls the target with `args`; throws ScriptError when the script throws.
  void Call(const JS::HandleValueArray& args, JS::MutableHandleValue result);
  // Runs a conversion; a script exception it leaves pending becomes a ScriptError.
  template <class F>
  decltype(auto) Guard(F&& f) {
    try {
      return f();
    } catch (const PendingException&) {
      ThrowPending();
    }
  }

 private:
  [[noreturn]] void ThrowPending();
  // The environment's entry, kept in place: a call is too frequent for a heap allocation.
  static constexpr size_t kEntrySize = 4 * sizeof(void*);
  alignas(void*) unsigned char entry_[kEntrySize];
  JSContext* cx_;
  const ScriptObjectRef& target_;
};

template <class R, class... A>
struct ScriptFunction {
  static_assert(!std::is_reference_v<R>, "a script callback cannot return a reference");
  std::shared_ptr<ScriptObjectRef> function;

  R operator()(A... a) const {
    ScriptCall call(*function);
    JSContext* cx = call.Context();
    JS::RootedVector<JS::Value> argv(cx);
    call.Guard([&] {
      if (!argv.resize(sizeof...(A))) throw PendingException();
      size_t i = 0;
      (Result<A>::To(cx, std::forward<A>(a), argv[i++]), ...);
      (void)i;
    });
    JS::RootedValue result(cx);
    call.Call(argv, &result);
    if constexpr (!std::is_void_v<R>) {
      return call.Guard([&] { return Convert<std::remove_cv_t<R>>::From(cx, result); });
    }
  }
};

// The reference to the script function a callback was made from, or null.
template <class R, class... A>
const std::shared_ptr<ScriptObjectRef>* ScriptFunctionRefOf(const std::function<R(A...)>& callback) {
  if (callback.target_type() != typeid(ScriptFunction<R, A...>)) return nullptr;
    // GCC 12 sees an uninitialised pointer inside std::function::target (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  const auto* script = callback.template target<ScriptFunction<R, A...>>();
#pragma GCC diagnostic pop
  return &script->function;
}

// The script function a callback was made from, or null.
template <class R, class... A>
JSObject* ScriptFunctionOf(const std::function<R(A...)>& callback) {
  const std::shared_ptr<ScriptObjectRef>* ref = ScriptFunctionRefOf(callback);
  return ref ? (*ref)->Get() : nullptr;
}

// A native function as seen from script.
class NativeCallable {
 public:
  virtual ~NativeCallable() = default;
  virtual void Call(JSContext* cx, JS::CallArgs& args) = 0;
};

template <class R, class... A>
class NativeCallableOf final : public NativeCallable {
 public:
  explicit NativeCallableOf(std::function<R(A...)> function) : function_(std::move(function)) {}
  void Call(JSContext* cx, JS::CallArgs& args) override {
    InvokeConverted<R>(cx, args, 0, TypeList<A...>{}, [this](auto&&... a) -> decltype(auto) {
      return function_(std::forward<decltype(a)>(a)...);
    });
  }

 private:
  std::function<R(A...)> function_;
};

bool InCompartment(JSContext* cx, JSObject* object);
// A function's name and where it was defined, for traces: "update (bundle.js:12)".
std::string DescribeFunction(JSContext* cx, JSObject* object);
void WrapNativeCallable(JSContext* cx, std::shared_ptr<NativeCallable> callable, JS::MutableHandleValue out);

}  // namespace keelson::js::detail

namespace keelson::js {

template <class R, class... A>
struct Convert<std::function<R(A...)>> {
  using Function = std::function<R(A...)>;
  static bool Matches(JSContext*, JS::HandleValue v) {
    return v.isNullOrUndefined() || (v.isObject() && JS::IsCallable(&v.toObject()));
  }
  static Function From(JSContext* cx, JS::HandleValue v) {
    if (v.isNullOrUndefined()) return {};
    if (!v.isObject() || !JS::IsCallable(&v.toObject())) detail::ThrowWrongKind("a function", v);
    return detail::ScriptFunction<R, A...>{std::make_shared<detail::ScriptObjectRef>(cx, &v.toObject())};
  }
  static void To(JSContext* cx, const Function& value, JS::MutableHandleValue out) {
    if (!value) {
      out.setNull();
      return;
    }
    if (JSObject* function = detail::ScriptFunctionOf<R, A...>(value);
        function && detail::InCompartment(cx, function)) {
      out.setObject(*function);
      return;
    }
    detail::WrapNativeCallable(cx, std::make_shared<detail::NativeCallableOf<R, A...>>(value), out);
  }
  static TypeRef Describe() {
    // Null stands for no callback. The script receives the arguments as results of native code.
    return TypeRef{TypeRef::Kind::Nullable,
                   {},
                   nullptr,
                   {TypeRef{TypeRef::Kind::Function, {}, nullptr, {Result<A>::Describe()..., Result<R>::Describe()}}}};
  }
};

}  // namespace keelson::js
