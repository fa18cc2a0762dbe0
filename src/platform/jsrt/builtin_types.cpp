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
  return v.at(i);
}
template <class V>
void SetElement(V& v, uint32_t i, typename V::value_type value) {
  v.at(i) = std::move(value);
}
template <class V>
ScriptArray<typename V::value_type> ToArray(const V& v) {
  return {v};
}
template <class V>
V FromArray(ScriptArray<typename V::value_type> array) {
  return std::move(array.items);
}

ArrayBuffer ToArrayBuffer(const Bytes& bytes) { return {bytes}; }
Bytes FromArrayBuffer(ArrayBuffer buffer) { return std::move(buffer.bytes); }

template <class V>
void BindArray(ClassBuilder<V>& c) {
  c.template ctor<>()
      .template ctor<uint32_t>({"length"})
      .template indexer<&Length<V>, &Element<V>, &SetElement<V>>()
      .template extensionMethod<&ToArray<V>>("ToArray")
      .template method<&FromArray<V>>("FromArray", {"array"});
}

void BindBytes(ClassBuilder<Bytes>& c) {
  BindArray(c);
  c.extensionMethod<&ToArrayBuffer>("ToArrayBuffer");
  c.method<&FromArrayBuffer>("FromArrayBuffer", {"buffer"});
}

}  // namespace

void AddBuiltinTypes(TypeRegistry& registry) {
  AddType<Bytes>(registry, "ByteArray", &BindBytes);
  AddType<Strings>(registry, "StringArray", &BindArray<Strings>);
  AddRoutineTypes(registry);
}

}  // namespace keelson::js::detail
