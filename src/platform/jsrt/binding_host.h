#pragma once
// Host objects: the script wrapper of a native object. One wrapper per native object and
// environment; the wrapper's holder owns one reference to a shared-owned object (released when the
// wrapper is collected or the environment is disposed), a borrowed pointer to an object whose
// lifetime the host guarantees, or the weak handle of an engine object, which reads as destroyed
// once the object is gone.
#include <js/Object.h>
#include <js/Proxy.h>
#include <jsapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine_object.h"
#include "platform/engine/handle.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/type_registry.h"

namespace keelson::js::detail {

class EnvironmentState;
struct ClassBinding;

struct Holder {
  std::shared_ptr<void> owner;  // empty for borrowed and engine objects
  void* object = nullptr;       // as the binding's type; null once released
  engine::HandleId handle;      // engine objects
  bool engineObject = false;
  const ClassBinding* binding = nullptr;
  const TypeInfo* type = nullptr;   // the binding's type, at hand for the common exact-type check
  EnvironmentState* env = nullptr;  // null once the environment has let go
  Holder* prev = nullptr;
  Holder* next = nullptr;

  // The native object as the binding's type, or null when it is gone.
  void* Get() const { return engineObject ? GetEngineObject() : object; }
  void* GetEngineObject() const;
};

// Identity of a native object within an environment: its address and most-derived registered type,
// or, for engine objects, its handle.
struct IdentityKey {
  uintptr_t address;
  const TypeInfo* type;
  friend bool operator==(const IdentityKey&, const IdentityKey&) = default;
};
struct IdentityKeyHash {
  size_t operator()(const IdentityKey& k) const {
    return std::hash<uintptr_t>()(k.address) ^ (std::hash<const void*>()(k.type) << 1);
  }
};

extern const JSClass kHostObjectClass;
// An array-like host object (a proxy with the runtime's indexed handler).
bool IsIndexedHostObject(JSObject* object);
// The finalizer of every host object: the holder goes, its native object at the next safe point.
void FinalizeHeld(Holder* holder);

inline Holder* HolderOf(JSObject* object) {
  if (JS::GetClass(object) == &kHostObjectClass) return JS::GetMaybePtrFromReservedSlot<Holder>(object, 0);
  if (::js::IsProxy(object) && IsIndexedHostObject(object))
    return static_cast<Holder*>(::js::GetProxyPrivate(object).toPrivate());
  return nullptr;
}
inline Holder* HolderOf(JS::HandleValue value) {
  return value.isObject() ? HolderOf(&value.toObject()) : nullptr;
}

// `p` (the holder's object) as `target`, walking up the binding's bases; null when not assignable.
void* CastHeld(const Holder& holder, void* p, const TypeInfo& target);
// The common case inline: the object is exactly the type asked for.
inline void* CastHeldFast(const Holder& holder, void* p, const TypeInfo& target) {
  return holder.type == &target ? p : CastHeld(holder, p, target);
}
bool IsAssignable(const Holder& holder, const TypeInfo& target);
[[noreturn]] void ThrowDestroyed(const Holder& holder);
[[noreturn]] void ThrowIncompatible(const Holder* holder, const TypeInfo& target);
[[noreturn]] void ThrowNotHostObject(const TypeInfo& target);
// The name scripts know a native type by; its C++ name when no environment registered it.
std::string TypeDisplayName(const TypeInfo& type);
// A host object whose native object is gone (destroyed, or released by a disposed environment).
bool IsDestroyedHostObject(JS::HandleValue value);

// A host object `value` as T*: null for null/undefined; throws for anything else that is not a live T.
template <class T>
T* UnwrapOrNull(JS::HandleValue value) {
  if (value.isNullOrUndefined()) return nullptr;
  Holder* h = HolderOf(value);
  if (!h) ThrowNotHostObject(kTypeInfo<T>);
  void* p = h->Get();
  if (!p) ThrowDestroyed(*h);
  p = CastHeldFast(*h, p, kTypeInfo<T>);
  if (!p) ThrowIncompatible(h, kTypeInfo<T>);
  return static_cast<T*>(p);
}

inline bool MatchesHost(JS::HandleValue value, const TypeInfo& target) {
  if (value.isNullOrUndefined()) return true;
  Holder* h = HolderOf(value);
  return h && IsAssignable(*h, target);
}

// `this` of an instance member as T.
template <class T>
T* ThisAs(const JS::CallArgs& args) {
  Holder* h = HolderOf(args.thisv());
  if (!h) ThrowIncompatible(nullptr, kTypeInfo<T>);
  void* p = h->Get();
  if (!p) ThrowDestroyed(*h);
  p = CastHeldFast(*h, p, kTypeInfo<T>);
  if (!p) ThrowIncompatible(h, kTypeInfo<T>);
  return static_cast<T*>(p);
}

// A native object on its way to script.
struct NativeRef {
  void* object;                       // as `staticType`
  const TypeInfo* staticType;         // the type the native side declared
  const std::type_info* dynamicType;  // typeid of the object, for polymorphic types; else null
  void* mostDerived = nullptr;        // dynamic_cast<void*> of the object, for polymorphic types
  std::shared_ptr<void> owner;        // empty: borrowed
  engine::EngineObject* engineObject = nullptr;
  bool identity = true;  // false: a fresh copy, never shared with another wrapper
};

// The wrapper of `ref` (the existing one when it has identity and is already wrapped).
void Wrap(JSContext* cx, NativeRef ref, JS::MutableHandleValue out);
// The object being constructed by `args` (its prototype from new.target): `object`, of exactly
// `type`, owned by the wrapper through `owner` (engine objects made by script included).
void WrapConstructed(JSContext* cx, const JS::CallArgs& args, void* object, const TypeInfo& type,
                     std::shared_ptr<void> owner);

template <class T>
NativeRef MakeRef(T* object, std::shared_ptr<void> owner, bool identity = true) {
  using U = std::remove_cv_t<T>;
  NativeRef ref{const_cast<U*>(object), &kTypeInfo<U>, nullptr, nullptr, std::move(owner), nullptr, identity};
  if constexpr (std::is_polymorphic_v<U>) {
    ref.dynamicType = &typeid(*object);
    ref.mostDerived = dynamic_cast<void*>(const_cast<U*>(object));
  }
  if constexpr (std::is_base_of_v<engine::EngineObject, U>) {
    ref.engineObject = const_cast<U*>(object);
    ref.owner.reset();
  } else if constexpr (requires { object->weak_from_this(); }) {
    // Objects that are shared-owned anyway are owned by their wrapper even when passed by pointer.
    if (!ref.owner) {
      auto locked = object->weak_from_this().lock();
      using E = typename decltype(locked)::element_type;
      ref.owner = std::const_pointer_cast<std::remove_const_t<E>>(locked);
    }
  }
  return ref;
}

}  // namespace keelson::js::detail
