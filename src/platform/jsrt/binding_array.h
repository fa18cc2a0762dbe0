/*
 * Carries arrays across the script boundary by handing each element to Convert<T>, so an element
 * type works here once it has its own conversion. Reading checks the value's kind before walking
 * it, and writing builds a new script array. A failed engine call leaves as PendingException, and
 * plain vectors go through the same conversion.
 */
#pragma once
// ScriptArray<T>: a JavaScript array of T, copied element by element at the boundary.
#include <js/Array.h>
#include <jsapi.h>

#include <vector>

#include "platform/jsrt/binding_convert.h"

namespace keelson::js {

template <class T>
struct ScriptArray {
  std::vector<T> items;
};

template <class T>
struct Convert<ScriptArray<T>> {
  // Looks at the container only, so an array holding elements of the wrong kind still matches;
  // those are left to Convert<T>::From.
  static bool Matches(JSContext* cx, JS::HandleValue v) {
    bool isArray = false;
    if (!v.isObject()) return false;
    JS::RootedObject object(cx, &v.toObject());
    if (!JS::IsArrayObject(cx, object, &isArray)) throw detail::PendingException();
    return isArray;
  }
  static ScriptArray<T> From(JSContext* cx, JS::HandleValue v) {
    if (!Matches(cx, v)) detail::ThrowWrongKind("an array", v);
    ScriptArray<T> out;
    // The length only reserves room; items grows as elements arrive, in the order they are
    // visited.
    detail::ForEachArrayElement(cx, v, [&](uint32_t length) { out.items.reserve(length); },
                                [&](JS::HandleValue element) { out.items.push_back(Convert<T>::From(cx, element)); });
    return out;
  }
  static void To(JSContext* cx, const ScriptArray<T>& value, JS::MutableHandleValue out) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, value.items.size()));
    if (!array) throw detail::PendingException();
    // One rooted slot serves all elements in turn, keeping the current one alive if storing it
    // triggers a collection.
    JS::RootedValue element(cx);
    for (size_t i = 0; i < value.items.size(); ++i) {
      Convert<T>::To(cx, value.items[i], &element);
      if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) throw detail::PendingException();
    }
    out.setObject(*array);
  }
  static TypeRef Describe() { return TypeRef{TypeRef::Kind::Array, {}, nullptr, {Convert<T>::Describe()}}; }
};

// For a std::vector<T> field that crosses as an array, a copy either way, as every field value does:
//   template <> struct Convert<std::vector<Corner>> : VectorAsArray<Corner> {};
template <class T>
struct VectorAsArray {
  using Array = Convert<ScriptArray<T>>;
  static bool Matches(JSContext* cx, JS::HandleValue v) { return Array::Matches(cx, v); }
  static std::vector<T> From(JSContext* cx, JS::HandleValue v) { return Array::From(cx, v).items; }
  static void To(JSContext* cx, const std::vector<T>& value, JS::MutableHandleValue out) {
    // Copies the vector into a temporary ScriptArray first, so the caller's vector is left
    // untouched.
    Array::To(cx, ScriptArray<T>{value}, out);
  }
  static TypeRef Describe() { return Array::Describe(); }
};

}  // namespace keelson::js
