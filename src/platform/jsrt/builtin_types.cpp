// The runtime's own script types: host byte arrays (std::vector<uint8_t>) and string arrays
// (std::vector<std::string>). Both have a length, element access by index, and copies to and from
// JavaScript arrays; byte arrays also to and from ArrayBuffer.
#include "platform/jsrt/binding.h"
#include "platform/jsrt/globals_internal.h"

namespace keelson::js::detail {

namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

template <class V>
uint32_t Length(const V& v) {
  return static_cast<uint32_t>(v.size());
}
template <class V>
typename V::value_type Element(const V& v, uint32_t i) {
  // at() checks the index, so one at or past the size throws std::out_of_range instead of reading
  // beyond the vector.
  return v.at(i);
}
template <class V>
void SetElement(V& v, uint32_t i, typename V::value_type value) {
  v.at(i) = std::move(value);
}
template <class V>
ScriptArray<typename V::value_type> ToArray(const V& v) {
  // The braces copy `v`, so later changes to the script's array do not reach the native one.
  return {v};
}
template <class V>
V FromArray(ScriptArray<typename V::value_type> array) {
  // `array` is taken by value, so its vector can be moved out without a second copy.
  return std::move(array.items);
}

ArrayBuffer ToArrayBuffer(const Bytes& bytes) { return {bytes}; }
Bytes FromArrayBuffer(ArrayBuffer buffer) { return std::move(buffer.bytes); }

template <class V>
void BindArray(ClassBuilder<V>& c) {
  // extensionMethod passes the array itself as the first argument, which makes ToArray an instance
  // method; FromArray, a free function given to method, becomes static. The indexer's text is
  // stored as the doc of `length`, so documenting `length` again would throw std::logic_error.
  c.template ctor<>()
      .template ctor<uint32_t>({"length"})
      .template indexer<&Length<V>, &Element<V>, &SetElement<V>>("The elements; fixed once made")
      .template extensionMethod<&ToArray<V>>("ToArray", {}, "The elements copied into a script array")
      .template method<&FromArray<V>>("FromArray", {"array"},
                                      "A new one holding a copy of the script array's elements");
}

void BindBytes(ClassBuilder<Bytes>& c) {
  BindArray(c);
  c.extensionMethod<&ToArrayBuffer>("ToArrayBuffer", {}, "The bytes copied into an ArrayBuffer");
  c.method<&FromArrayBuffer>("FromArrayBuffer", {"buffer"}, "A new one holding a copy of the buffer's bytes");
  c.doc("A native byte array, read and written by index (0 to 255)");
}

void BindStrings(ClassBuilder<Strings>& c) {
  BindArray(c);
  c.doc("A native array of strings, read and written by index");
}

}  // namespace

void AddBuiltinTypes(TypeRegistry& registry) {
  // AddType only records the name and the bind function here; BindBytes runs when the type is
  // first needed.
  AddType<Bytes>(registry, "ByteArray", &BindBytes);
  AddType<Strings>(registry, "StringArray", &BindStrings);
  AddRoutineTypes(registry);
}

}  // namespace keelson::js::detail
