/*
 * Carries strings, key names and byte buffers between script values and C++, and supplies the
 * steps for walking and building script arrays and records. The walkers hand each value to a
 * callback, so the caller chooses how an element is converted. Failures leave as C++ exceptions:
 * PendingException after an engine call has failed, BindingError with a message of its own when
 * the value itself is unsuitable.
 */
#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/experimental/TypedData.h>
#include <jsfriendapi.h>
#include <mozilla/Utf8.h>

#include "platform/jsrt/binding_convert.h"

namespace keelson::js {

namespace detail {

std::string ToUtf8(JSContext* cx, JSString* string) {
  // Joining a string built by concatenation may allocate, so even this step can fail.
  JSLinearString* linear = JS_EnsureLinearString(cx, string);
  if (!linear) throw PendingException();
  // Counts UTF-8 bytes, not characters: "é" is one UTF-16 unit but two bytes here.
  std::string out(JS::GetDeflatedUTF8StringLength(linear), '\0');
  JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(out.data(), out.size()));
  return out;
}

JSString* NewStringFromUtf8(JSContext* cx, std::string_view utf8) {
  const JS::UTF8Chars chars(utf8.data(), utf8.size());
  JSString* string = nullptr;
  // The engine's UTF-8 constructor fails on malformed input, so such bytes take the lossy path,
  // where U+FFFD replaces them.
  if (mozilla::IsUtf8(mozilla::Span<const char>(utf8.data(), utf8.size()))) {
    string = JS_NewStringCopyUTF8N(cx, chars);
  } else {
    size_t length = 0;
    JS::UniqueTwoByteChars wide(
        JS::LossyUTF8CharsToNewTwoByteCharsZ(cx, chars, &length, ::js::MallocArena).get());
    // The string takes over the wide buffer. If the decoding failed, `string` stays null and the
    // check below throws.
    if (wide) string = JS_NewUCString(cx, std::move(wide), length);
  }
  if (!string) throw PendingException();
  return string;
}

std::string ExpectedKind(const TypeRef& type) {
  switch (type.kind) {
    case TypeRef::Kind::Primitive:
      // The article follows the first letter only: "int" gives "an int", "string" gives "a
      // string".
      return (type.name.find_first_of("aeiouAEIOU") == 0 ? "an " : "a ") + type.name;
    case TypeRef::Kind::Host:
      return "a " + TypeDisplayName(*type.host);
    case TypeRef::Kind::Nullable:
      // Recurses into the wrapped type, so a nullable "string" reads "a string or null".
      return ExpectedKind(type.args.at(0)) + " or null";
    case TypeRef::Kind::Function:
      return "a function";
    case TypeRef::Kind::Promise:
      return "a promise";
    case TypeRef::Kind::Array:
      return "an array";
    case TypeRef::Kind::Record:
      return "an object";
    case TypeRef::Kind::StringUnion:
      return "a " + type.name;
  }
  return "a value";
}

}  // namespace detail

engine::KeyName Convert<engine::KeyName>::From(JSContext* cx, JS::HandleValue v) {
  if (!v.isString()) detail::ThrowWrongKind("a key name", v);
  const std::string name = detail::ToUtf8(cx, v.toString());
  const std::string_view key = engine::FindKeyName(name);
  if (key.empty()) throw detail::BindingError(detail::ErrorKind::TypeError, engine::UnknownKeyNameMessage(name));
  return {key};
}

namespace detail {

// `v` must already be an object. The enumerable own string keys are collected before any value is
// read, so a property that a getter or `each` adds meanwhile is not visited.
void ForEachOwnProperty(JSContext* cx, JS::HandleValue v,
                        const std::function<void(const std::string& key, JS::HandleValue value)>& each) {
  JS::RootedObject object(cx, &v.toObject());
  JS::RootedIdVector ids(cx);
  if (!::js::GetPropertyKeys(cx, object, JSITER_OWNONLY, &ids)) throw PendingException();
  JS::RootedValue key(cx), value(cx);
  for (size_t i = 0; i < ids.length(); ++i) {
    if (!JS_IdToValue(cx, ids[i], &key) || !JS_GetPropertyById(cx, object, ids[i], &value))
      throw PendingException();
    each(Convert<std::string>::From(cx, key), value);
  }
}

// `v` must be an array. `sized` runs once before the elements, also with 0 for an empty array. The
// length is not read again: holes, and elements removed during the walk, normally arrive as
// undefined.
void ForEachArrayElement(JSContext* cx, JS::HandleValue v, const std::function<void(uint32_t length)>& sized,
                         const std::function<void(JS::HandleValue element)>& each) {
  JS::RootedObject array(cx, &v.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) throw PendingException();
  sized(length);
  JS::RootedValue element(cx);
  for (uint32_t i = 0; i < length; ++i) {
    if (!JS_GetElement(cx, array, i, &element)) throw PendingException();
    each(element);
  }
}

// The pointer returned is not rooted; the caller must root it before anything that can collect
// garbage.
JSObject* NewRecordObject(JSContext* cx) {
  JSObject* record = JS_NewPlainObject(cx);
  if (!record) throw PendingException();
  return record;
}

void DefineRecordProperty(JSContext* cx, JS::HandleObject record, std::string_view key,
                          JS::HandleValue value) {
  JS::RootedValue name(cx);
  Convert<std::string>::To(cx, key, &name);
  JS::RootedId id(cx);
  // Defining rather than assigning runs no inherited setter, so a key such as "__proto__" becomes
  // an ordinary property.
  if (!JS_ValueToId(cx, name, &id) || !JS_DefinePropertyById(cx, record, id, value, JSPROP_ENUMERATE))
    throw PendingException();
}

// The freeze is shallow: objects held by the record stay changeable. Properties must be defined
// before it, since a frozen object accepts no new ones.
void FreezeRecordObject(JSContext* cx, JS::HandleObject record) {
  if (!JS_FreezeObject(cx, record)) throw PendingException();
}

// Never returns. Arrays and functions fall to the last case and are called "an object".
void ThrowWrongKind(std::string_view expected, JS::HandleValue got) {
  const char* kind = got.isUndefined() ? "undefined"
                     : got.isNull()    ? "null"
                     : got.isNumber()  ? "a number"
                     : got.isString()  ? "a string"
                     : got.isBoolean() ? "a boolean"
                     : got.isBigInt()  ? "a BigInt"
                     : got.isSymbol()  ? "a symbol"
                                       : "an object";
  throw BindingError(ErrorKind::TypeError, "expected " + std::string(expected) + ", got " + kind);
}

}  // namespace detail

ArrayBuffer Convert<ArrayBuffer>::From(JSContext*, JS::HandleValue v) {
  if (!Matches(nullptr, v)) detail::ThrowWrongKind("an ArrayBuffer", v);
  JSObject* object = &v.toObject();
  ArrayBuffer buffer;
  // The data pointers are valid only while no collection can move the object; the copies below
  // allocate from the C++ heap alone.
  JS::AutoCheckCannotGC nogc;
  bool shared = false;
  if (JS::IsArrayBufferObject(object)) {
    const uint8_t* data = JS::GetArrayBufferData(object, &shared, nogc);
    buffer.bytes.assign(data, data + JS::GetArrayBufferByteLength(object));
  } else {
    const auto* data = static_cast<const uint8_t*>(JS_GetArrayBufferViewData(object, &shared, nogc));
    // Copies only the view's window: a Uint8Array of 4 bytes over a 16-byte buffer yields 4.
    buffer.bytes.assign(data, data + JS_GetArrayBufferViewByteLength(object));
  }
  return buffer;
}

// The bytes are copied once, into memory the buffer then owns (a new buffer would be zero-filled first).
void Convert<ArrayBuffer>::To(JSContext* cx, const ArrayBuffer& value, JS::MutableHandleValue out) {
  const size_t size = value.bytes.size();
  JSObject* buffer = nullptr;
  if (size == 0) {
    buffer = JS::NewArrayBuffer(cx, 0);
  } else if (void* contents = JS_malloc(cx, size)) {
    std::memcpy(contents, value.bytes.data(), size);
    buffer = JS::NewArrayBufferWithContents(cx, size, contents);
    // Ownership of the memory passes only on success, so a failed creation must free it here.
    if (!buffer) JS_free(cx, contents);
  }
  if (!buffer) throw detail::PendingException();
  out.setObject(*buffer);
}

}  // namespace keelson::js
