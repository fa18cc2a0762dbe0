#pragma once
// One conversion trait per native type. Convert<T> answers three questions: does a script value
// match T (the kind test of overload selection), what T does a script argument give, and what script
// value does a T give back. Matching is strict (a number parameter matches numbers only); converting
// a single signature's arguments is lenient, as the script engine converts (a string given for a
// number parameter goes through ToNumber), because a member with one signature tests nothing.
//
//   8/16/32-bit integers, float, double, enums  number (integers wrap as ToInt32/ToUint32 do)
//   64-bit integers                             BigInt (out of range: RangeError); integral numbers
//                                               up to 2^53 are accepted too
//   bool                                        boolean
//   std::string                                 string (UTF-8); null/undefined give ""
//   std::optional<T>                            null/undefined give nullopt
//   std::nullptr_t                              null/undefined (a value that must be absent)
//   std::map<std::string, V>                    script object of own enumerable properties, each value
//                                               a V (never null unless V is optional); read as a
//                                               frozen copy, since writes to a copy would be lost
//   ArrayBuffer                                 ArrayBuffer or a view of one, copied
//   engine::Handle<T> (scene objects, components, transforms)  the object by weak handle; null once gone
//   engine::KeyName                             string, one of the key names (another: TypeError
//                                               listing them); typed as the union KeelsonNative.KeyName
//   host types (anything else)                  host objects, see binding_host.h
#include <js/ArrayBuffer.h>
#include <js/BigInt.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/String.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/engine_object.h"
#include "platform/engine/key_names.h"
#include "platform/jsrt/array_buffer.h"
#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_host.h"

namespace keelson::engine {
class Routine;
class Yieldable;
}  // namespace keelson::engine

namespace keelson::js {

inline TypeRef PrimitiveType(std::string name) {
  return TypeRef{TypeRef::Kind::Primitive, std::move(name), nullptr, {}};
}

namespace detail {
std::string ToUtf8(JSContext* cx, JSString* string);
// Malformed UTF-8 reads as U+FFFD, as everywhere text enters the script.
JSString* NewStringFromUtf8(JSContext* cx, std::string_view utf8);
[[noreturn]] void ThrowNullForValue(const TypeInfo& type);
[[noreturn]] void ThrowWrongKind(std::string_view expected, JS::HandleValue got);
// "a string", "a number", "a Keelson.IdStruct": a type as error messages name what was expected.
std::string ExpectedKind(const TypeRef& type);
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
}  // namespace detail

// Host types: every class type without a conversion of its own. By value: the script holds a copy.
template <class T>
struct Convert {
  static constexpr bool kHost = std::is_class_v<T>;
  static bool Matches(JSContext*, JS::HandleValue v) {
    static_assert(kHost, "no script conversion for this type");
    return detail::MatchesHost(v, kTypeInfo<T>);
  }
  static T From(JSContext*, JS::HandleValue v) {
    T* p = detail::UnwrapOrNull<T>(v);
    if (!p) detail::ThrowNullForValue(kTypeInfo<T>);
    return *p;
  }
  static void To(JSContext* cx, T value, JS::MutableHandleValue out) {
    auto copy = std::make_shared<T>(std::move(value));
    detail::Wrap(cx, detail::MakeRef(copy.get(), copy, false), out);
  }
  static TypeRef Describe() { return TypeRef{TypeRef::Kind::Host, {}, &kTypeInfo<T>, {}}; }
};

template <class T>
concept HostType = requires {
  requires Convert<T>::kHost;
};

template <>
struct Convert<bool> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isBoolean(); }
  static bool From(JSContext*, JS::HandleValue v) { return JS::ToBoolean(v); }
  static void To(JSContext*, bool value, JS::MutableHandleValue out) { out.setBoolean(value); }
  static TypeRef Describe() { return PrimitiveType("boolean"); }
};

template <class T>
requires(std::is_floating_point_v<T> ||
         (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4)) struct Convert<T> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isNumber(); }
  static T From(JSContext* cx, JS::HandleValue v) {
    if constexpr (std::is_integral_v<T>) {
      if (v.isInt32()) return static_cast<T>(v.toInt32());
    }
    double d;
    if (v.isDouble()) {
      d = v.toDouble();
    } else if (!JS::ToNumber(cx, v, &d)) {
      throw detail::PendingException();
    }
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(d);
    } else if constexpr (std::is_signed_v<T>) {
      return static_cast<T>(JS::ToInt32(d));
    } else {
      return static_cast<T>(JS::ToUint32(d));
    }
  }
  static void To(JSContext*, T value, JS::MutableHandleValue out) {
    if constexpr (std::is_floating_point_v<T>) {
      out.set(JS::NumberValue(static_cast<double>(value)));
    } else if constexpr (std::is_signed_v<T>) {
      out.setInt32(value);
    } else {
      out.set(JS::NumberValue(static_cast<uint32_t>(value)));
    }
  }
  static TypeRef Describe() { return PrimitiveType("number"); }
};

template <class T>
requires(std::is_integral_v<T> && sizeof(T) == 8) struct Convert<T> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isBigInt(); }
  // A BigInt that T holds exactly: From takes it without a RangeError.
  static bool Fits(JSContext*, JS::HandleValue v) {
    T out;
    return v.isBigInt() && JS::BigIntFits(v.toBigInt(), &out);
  }
  static T From(JSContext*, JS::HandleValue v) {
    if (v.isBigInt()) {
      T out;
      if (!JS::BigIntFits(v.toBigInt(), &out))
        throw detail::BindingError(detail::ErrorKind::RangeError,
                                   std::is_signed_v<T>
                                       ? "BigInt is out of the range of a 64-bit integer"
                                       : "BigInt is out of the range of an unsigned 64-bit integer");
      return out;
    }
    if (v.isNumber()) {
      const double d = v.toNumber();
      constexpr double kSafe = 9007199254740992.0;  // 2^53
      if (std::trunc(d) == d && std::fabs(d) <= kSafe && (std::is_signed_v<T> || d >= 0))
        return static_cast<T>(d);
      throw detail::BindingError(detail::ErrorKind::RangeError,
                                 "number is not an integer a 64-bit integer can hold exactly; pass a BigInt");
    }
    detail::ThrowWrongKind("a BigInt", v);
  }
  static void To(JSContext* cx, T value, JS::MutableHandleValue out) {
    JS::BigInt* b = JS::NumberToBigInt(cx, value);
    if (!b) throw detail::PendingException();
    out.setBigInt(b);
  }
  static TypeRef Describe() { return PrimitiveType("bigint"); }
};

template <class T>
requires std::is_enum_v<T>
struct Convert<T> {
  using Underlying = Convert<std::underlying_type_t<T>>;
  static bool Matches(JSContext* cx, JS::HandleValue v) { return Underlying::Matches(cx, v); }
  static T From(JSContext* cx, JS::HandleValue v) { return static_cast<T>(Underlying::From(cx, v)); }
  static void To(JSContext* cx, T value, JS::MutableHandleValue out) {
    Underlying::To(cx, static_cast<std::underlying_type_t<T>>(value), out);
  }
  static TypeRef Describe() { return PrimitiveType("number"); }
};

template <>
struct Convert<std::string> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isString() || v.isNullOrUndefined(); }
  static std::string From(JSContext* cx, JS::HandleValue v) {
    if (v.isString()) return detail::ToUtf8(cx, v.toString());
    if (v.isNullOrUndefined()) return {};
    JSString* s = JS::ToString(cx, v);
    if (!s) throw detail::PendingException();
    return detail::ToUtf8(cx, s);
  }
  static void To(JSContext* cx, std::string_view value, JS::MutableHandleValue out) {
    out.setString(detail::NewStringFromUtf8(cx, value));
  }
  static TypeRef Describe() { return PrimitiveType("string"); }
};

template <class T>
struct Convert<std::optional<T>> {
  static bool Matches(JSContext* cx, JS::HandleValue v) {
    return v.isNullOrUndefined() || Convert<T>::Matches(cx, v);
  }
  static std::optional<T> From(JSContext* cx, JS::HandleValue v) {
    if (v.isNullOrUndefined()) return std::nullopt;
    return Convert<T>::From(cx, v);
  }
  static void To(JSContext* cx, const std::optional<T>& value, JS::MutableHandleValue out) {
    if (!value) {
      out.setNull();
    } else {
      Convert<T>::To(cx, *value, out);
    }
  }
  static TypeRef Describe() {
    return TypeRef{TypeRef::Kind::Nullable, {}, nullptr, {Convert<T>::Describe()}};
  }
};

template <>
struct Convert<std::nullptr_t> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isNullOrUndefined(); }
  static std::nullptr_t From(JSContext*, JS::HandleValue v) {
    if (!v.isNullOrUndefined()) detail::ThrowWrongKind("null", v);
    return nullptr;
  }
  static void To(JSContext*, std::nullptr_t, JS::MutableHandleValue out) { out.setNull(); }
  static TypeRef Describe() { return PrimitiveType("null"); }
};

template <>
struct Convert<ArrayBuffer> {
  static bool Matches(JSContext*, JS::HandleValue v) {
    return v.isObject() &&
           (JS::IsArrayBufferObject(&v.toObject()) || JS_IsArrayBufferViewObject(&v.toObject()));
  }
  static ArrayBuffer From(JSContext* cx, JS::HandleValue v);
  static void To(JSContext* cx, const ArrayBuffer& value, JS::MutableHandleValue out);
  static TypeRef Describe() { return PrimitiveType("ArrayBuffer"); }
};

// Host objects by pointer: null/undefined give nullptr. A pointer handed to script is borrowed
// (the host guarantees its lifetime) unless the object is shared-owned or an engine object.
template <HostType T>
struct Convert<T*> {
  using U = std::remove_cv_t<T>;
  static bool Matches(JSContext*, JS::HandleValue v) { return detail::MatchesHost(v, kTypeInfo<U>); }
  static T* From(JSContext*, JS::HandleValue v) { return detail::UnwrapOrNull<U>(v); }
  static void To(JSContext* cx, T* value, JS::MutableHandleValue out) {
    if (!value) {
      out.setNull();
    } else {
      detail::Wrap(cx, detail::MakeRef(value, nullptr), out);
    }
  }
  static TypeRef Describe() { return Convert<U>::Describe(); }
};

template <HostType T>
struct Convert<std::shared_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static bool Matches(JSContext*, JS::HandleValue v) { return detail::MatchesHost(v, kTypeInfo<U>); }
  static std::shared_ptr<T> From(JSContext*, JS::HandleValue v) {
    U* p = detail::UnwrapOrNull<U>(v);
    if (!p) return nullptr;
    // Shares ownership with the wrapper; a borrowed or engine object gives a non-owning pointer.
    return std::shared_ptr<T>(detail::HolderOf(v)->owner, p);
  }
  static void To(JSContext* cx, const std::shared_ptr<T>& value, JS::MutableHandleValue out) {
    if (!value) {
      out.setNull();
    } else {
      detail::Wrap(cx, detail::MakeRef(value.get(), std::const_pointer_cast<U>(value)), out);
    }
  }
  static TypeRef Describe() { return Convert<U>::Describe(); }
};

// A weak handle crosses as the object it names, which the script holds by handle too.
template <class T>
requires std::is_base_of_v<engine::EngineObject, T>
struct Convert<engine::Handle<T>> {
  static bool Matches(JSContext* cx, JS::HandleValue v) { return Convert<T*>::Matches(cx, v); }
  static engine::Handle<T> From(JSContext* cx, JS::HandleValue v) {
    T* object = Convert<T*>::From(cx, v);
    return object ? engine::HandleOf(*object) : engine::Handle<T>();
  }
  static void To(JSContext* cx, const engine::Handle<T>& handle, JS::MutableHandleValue out) {
    Convert<T*>::To(cx, handle.Get(), out);
  }
  static TypeRef Describe() { return TypeRef{TypeRef::Kind::Nullable, {}, nullptr, {Convert<T>::Describe()}}; }
};

template <>
struct Convert<engine::KeyName> {
  static bool Matches(JSContext*, JS::HandleValue v) { return v.isString(); }
  static engine::KeyName From(JSContext* cx, JS::HandleValue v);
  static void To(JSContext* cx, engine::KeyName key, JS::MutableHandleValue out) {
    Convert<std::string>::To(cx, key.name, out);
  }
  static TypeRef Describe() {
    TypeRef type{TypeRef::Kind::StringUnion, "KeyName", nullptr, {}};
    type.literals = engine::KeyNames();
    return type;
  }
};

// Routines and yield values have conversions of their own (binding_routine.h, which binding.h
// includes): scripts give generators for them. Declared here so that no file converts them as plain
// host objects by mistake.
template <>
struct Convert<std::shared_ptr<engine::Routine>>;
template <>
struct Convert<std::shared_ptr<engine::Yieldable>>;

template <HostType T>
struct Convert<std::unique_ptr<T>> {
  static void To(JSContext* cx, std::unique_ptr<T> value, JS::MutableHandleValue out) {
    Convert<std::shared_ptr<T>>::To(cx, std::shared_ptr<T>(std::move(value)), out);
  }
  static TypeRef Describe() { return Convert<std::remove_cv_t<T>>::Describe(); }
};

namespace detail {
// An object of the script's own, not a host object.
inline bool IsScriptOwnObject(JS::HandleValue v) { return v.isObject() && !HolderOf(v); }
// Calls `each` with every own enumerable string-keyed property of the object `v`, in order.
void ForEachOwnProperty(JSContext* cx, JS::HandleValue v,
                        const std::function<void(const std::string& key, JS::HandleValue value)>& each);
// Calls `sized` with the length of the array `v`, then `each` with every element in order. Out of line:
// GCC 12 takes an element root linked in an inlined loop for a dangling pointer.
void ForEachArrayElement(JSContext* cx, JS::HandleValue v, const std::function<void(uint32_t length)>& sized,
                         const std::function<void(JS::HandleValue element)>& each);
// A new plain object; Define adds an enumerable property; Freeze makes it read-only.
JSObject* NewRecordObject(JSContext* cx);
void DefineRecordProperty(JSContext* cx, JS::HandleObject record, std::string_view key,
                          JS::HandleValue value);
void FreezeRecordObject(JSContext* cx, JS::HandleObject record);
}  // namespace detail

// How a record's errors and declaration name its parts: "expected <kObject>, got a string", "the
// <kValue> of <key> is not a string", and the declaration `{ [<kKey>: string]: V }`.
struct RecordNames {
  static constexpr const char* kObject = "a plain object";
  static constexpr const char* kValue = "value";
  static constexpr const char* kKey = "key";
};

// The record conversion of a string-keyed map type; Convert<std::map<std::string, V>> is it with the
// default names. A map type whose messages should speak its own language derives from it.
template <class Map, class Names = RecordNames>
struct RecordConvert {
  using V = typename Map::mapped_type;
  static constexpr bool kNullableValues = detail::kIsOptional<V>;
  static bool Matches(JSContext*, JS::HandleValue v) { return detail::IsScriptOwnObject(v); }
  static Map From(JSContext* cx, JS::HandleValue v) {
    if (!Matches(cx, v)) detail::ThrowWrongKind(Names::kObject, v);
    Map map;
    detail::ForEachOwnProperty(cx, v, [&](const std::string& key, JS::HandleValue value) {
      if ((!kNullableValues && value.isNullOrUndefined()) || !Convert<V>::Matches(cx, value))
        throw detail::BindingError(detail::ErrorKind::TypeError,
                                   std::string("the ") + Names::kValue + " of " + key + " is not " +
                                       detail::ExpectedKind(Convert<V>::Describe()));
      map.insert_or_assign(key, Convert<V>::From(cx, value));
    });
    return map;
  }
  static void To(JSContext* cx, const Map& map, JS::MutableHandleValue out) {
    JS::RootedObject record(cx, detail::NewRecordObject(cx));
    JS::RootedValue value(cx);
    for (const auto& [key, item] : map) {
      Convert<V>::To(cx, item, &value);
      detail::DefineRecordProperty(cx, record, key, value);
    }
    detail::FreezeRecordObject(cx, record);
    out.setObject(*record);
  }
  static TypeRef Describe() {
    return TypeRef{TypeRef::Kind::Record, Names::kKey, nullptr, {Convert<V>::Describe()}};
  }
};

template <class V, class Compare>
struct Convert<std::map<std::string, V, Compare>> : RecordConvert<std::map<std::string, V, Compare>> {};

namespace detail {

// What an argument of declared type D is converted into before the call.
template <class D>
struct ArgStorageOf {
  using Type = D;
};
template <>
struct ArgStorageOf<std::string_view> {
  using Type = std::string;
};
template <>
struct ArgStorageOf<const char*> {
  using Type = std::string;
};

}  // namespace detail

namespace detail {
// Parameter types that take null from a script as a null pointer; optional values and callbacks
// describe themselves as nullable. A string parameter reads null as "", leniently, but is typed
// `string`: no native means something by it.
template <class V>
inline constexpr bool kTakesNull = false;
template <class T>
inline constexpr bool kTakesNull<T*> = true;
template <class T>
inline constexpr bool kTakesNull<std::shared_ptr<T>> = true;
}  // namespace detail

// A parameter of declared type P.
template <class P>
struct Param {
  using D = std::remove_cvref_t<P>;
  // Host objects by reference are passed in place, never copied.
  static constexpr bool kHostReference = std::is_reference_v<P> && HostType<D>;
  using Value = typename detail::ArgStorageOf<D>::Type;
  using Storage = std::conditional_t<kHostReference, D*, Value>;

  static bool Matches(JSContext* cx, JS::HandleValue v) { return Convert<Value>::Matches(cx, v); }
  static Storage From(JSContext* cx, JS::HandleValue v) {
    if constexpr (kHostReference) {
      D* p = detail::UnwrapOrNull<D>(v);
      if (!p) detail::ThrowNullForValue(kTypeInfo<D>);
      return p;
    } else {
      return Convert<Value>::From(cx, v);
    }
  }
  static P Pass(Storage& s) {
    if constexpr (kHostReference) {
      return static_cast<P>(*s);
    } else if constexpr (std::is_same_v<D, const char*>) {
      return s.c_str();
    } else if constexpr (std::is_rvalue_reference_v<P> || !std::is_reference_v<P>) {
      return std::move(s);
    } else {
      return s;
    }
  }
  static TypeRef Describe() {
    if constexpr (!kHostReference && detail::kTakesNull<Value>) {
      return TypeRef{TypeRef::Kind::Nullable, {}, nullptr, {Convert<Value>::Describe()}};
    } else {
      return Convert<Value>::Describe();
    }
  }
};

// A result (or a callback argument) of declared type R.
template <class R>
struct Result {
  using D = std::remove_cvref_t<R>;
  template <class V>
  static void To(JSContext* cx, V&& value, JS::MutableHandleValue out) {
    if constexpr (std::is_reference_v<R> && HostType<D>) {
      detail::Wrap(cx, detail::MakeRef(&value, nullptr), out);
    } else if constexpr (std::is_same_v<D, const char*>) {
      if (!value) {
        out.setNull();
      } else {
        Convert<std::string>::To(cx, value, out);
      }
    } else if constexpr (std::is_same_v<D, std::string_view>) {
      Convert<std::string>::To(cx, value, out);
    } else {
      Convert<D>::To(cx, std::forward<V>(value), out);
    }
  }
  static TypeRef Describe() {
    if constexpr (std::is_void_v<R>) {
      return PrimitiveType("void");
    } else {
      return Convert<typename detail::ArgStorageOf<D>::Type>::Describe();
    }
  }
};

}  // namespace keelson::js
