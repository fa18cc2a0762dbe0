#pragma once
// Script objects that native code keeps, and native state kept per script environment.
//
// ScriptObject holds an object of the script's own (not a host object): it keeps the object alive
// while its environment lives and reads as not alive once the environment is disposed. Native code
// asks it for methods, calls them by name with converted arguments and result, and reads
// properties; every call enters the object's environment, and a script failure inside it throws
// ScriptError. Copies hold the same object. Main thread only, like everything of the script.
//
// SideTable<T>(object) is a T kept by the object's environment: made on first use, destroyed when
// the environment is disposed. Bindings keep their maps from script objects to native stand-ins
// there, so nothing outlives the scripts it was made for.
#include <jsapi.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <typeinfo>

#include "platform/jsrt/binding_callback.h"
#include "platform/jsrt/binding_convert.h"

namespace keelson::js {

class ScriptObject;

namespace detail {
void GetProperty(JSContext* cx, JSObject* object, std::string_view name, JS::MutableHandleValue out);
void CallMethodOf(JSContext* cx, JSObject* object, std::string_view name, const JS::HandleValueArray& args,
                  JS::MutableHandleValue result);
std::shared_ptr<void>& SideTableSlot(const ScriptObject& object, const void* key);
}  // namespace detail

class ScriptObject {
 public:
  // `object` of the environment the context is in.
  ScriptObject(JSContext* cx, JSObject* object);

  // False once the object's environment has been disposed.
  bool IsAlive() const { return ref_->Get() != nullptr; }
  // Every one of `names` is a function of the object (own or inherited). False when not alive.
  bool HasMethods(std::initializer_list<std::string_view> names) const;
  // Both alive, in one environment: a script object crosses between them as itself.
  bool SharesEnvironmentWith(const ScriptObject& other) const;

  // Calls the method `name` with the object as `this`. Throws ScriptError when the script throws
  // (a missing method included), std::runtime_error when the object is not alive.
  template <class R = void, class... A>
  R CallMethod(std::string_view name, const A&... args) const;
  // The property `name` when it converts to a V (Convert<V>::Matches), else nullopt. Throws as
  // CallMethod does.
  template <class V>
  std::optional<V> Get(std::string_view name) const;

  // The same live object.
  friend bool operator==(const ScriptObject& a, const ScriptObject& b) {
    return a.ref_->Get() && a.ref_->Get() == b.ref_->Get();
  }

 private:
  template <class R, class... A>
  friend std::optional<ScriptObject> ScriptObjectOf(const std::function<R(A...)>& callback);
  friend struct Convert<ScriptObject>;
  friend std::shared_ptr<void>& detail::SideTableSlot(const ScriptObject& object, const void* key);
  explicit ScriptObject(std::shared_ptr<detail::ScriptObjectRef> ref) : ref_(std::move(ref)) {}
  void RequireAlive() const;

  std::shared_ptr<detail::ScriptObjectRef> ref_;
};

// The script function a callback was made from; nullopt for a callback made in native code.
template <class R, class... A>
std::optional<ScriptObject> ScriptObjectOf(const std::function<R(A...)>& callback) {
  const std::shared_ptr<detail::ScriptObjectRef>* ref = detail::ScriptFunctionRefOf(callback);
  if (!ref) return std::nullopt;
  return ScriptObject(*ref);
}

// A host object (a native object's wrapper), as opposed to an object of the script's own.
inline bool IsHostObject(JS::HandleValue v) { return detail::HolderOf(v) != nullptr; }

// A T kept by the environment of `inEnvironmentOf`, destroyed when that environment is disposed.
// Throws std::runtime_error when it is disposed already. Script may dispose it, so take the
// reference again after anything that runs script.
template <class T>
T& SideTable(const ScriptObject& inEnvironmentOf) {
  static const char key = 0;  // one per T
  std::shared_ptr<void>& slot = detail::SideTableSlot(inEnvironmentOf, &key);
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

// Objects of the script's own, not host objects: functions and arrays included. Written back to
// script only into its own environment.
template <>
struct Convert<ScriptObject> {
  static bool Matches(JSContext*, JS::HandleValue v) { return detail::IsScriptOwnObject(v); }
  static ScriptObject From(JSContext* cx, JS::HandleValue v);
  static void To(JSContext* cx, const ScriptObject& value, JS::MutableHandleValue out);
  static TypeRef Describe() { return PrimitiveType("object"); }
};

template <class R, class... A>
R ScriptObject::CallMethod(std::string_view name, const A&... args) const {
  RequireAlive();
  detail::ScriptCall call(*ref_);
  JSContext* cx = call.Context();
  JS::RootedVector<JS::Value> argv(cx);
  call.Guard([&] {
    if (!argv.resize(sizeof...(A))) throw detail::PendingException();
    [[maybe_unused]] size_t i = 0;
    (Result<A>::To(cx, args, argv[i++]), ...);
  });
  JS::RootedValue result(cx);
  call.Guard([&] { detail::CallMethodOf(cx, ref_->Get(), name, argv, &result); });
  if constexpr (!std::is_void_v<R>) {
    return call.Guard([&] { return Convert<std::remove_cv_t<R>>::From(cx, result); });
  }
}

template <class V>
std::optional<V> ScriptObject::Get(std::string_view name) const {
  RequireAlive();
  detail::ScriptCall call(*ref_);
  JSContext* cx = call.Context();
  JS::RootedValue value(cx);
  return call.Guard([&]() -> std::optional<V> {
    detail::GetProperty(cx, ref_->Get(), name, &value);
    if (!Convert<V>::Matches(cx, value)) return std::nullopt;
    return Convert<V>::From(cx, value);
  });
}

}  // namespace keelson::js
