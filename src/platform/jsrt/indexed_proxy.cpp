// Compiled without RTTI, like the engine whose handler class it extends.
#include <js/Proxy.h>

#include "platform/jsrt/indexed_proxy_internal.h"

namespace keelson::js::detail {

namespace {

// Its address, not its value, marks the proxies of this handler.
const char kFamily = 0;

// Accepts non-negative integer keys. Names such as "length" and symbols are turned down and left
// to each trap to handle.
bool IndexOf(JS::HandleId id, uint32_t* index) {
  if (!id.isInt() || id.toInt() < 0) return false;
  *index = static_cast<uint32_t>(id.toInt());
  return true;
}

class IndexedHostHandler final : public ::js::BaseProxyHandler {
 public:
  // Declaring a prototype lets the base class look there for what the object itself lacks, such as
  // methods and the length getter.
  constexpr IndexedHostHandler() : ::js::BaseProxyHandler(&kFamily, /*aHasPrototype=*/true) {}

  bool getOwnPropertyDescriptor(
      JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
      JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc) const override {
    // An empty descriptor with a result of true means that there is no such property; false is
    // kept for a pending exception.
    desc.set(mozilla::Nothing());
    uint32_t index, length;
    if (!IndexOf(id, &index)) return true;
    if (!IndexedLength(cx, proxy, &length)) return false;
    if (index >= length) return true;
    JS::RootedValue value(cx);
    if (!IndexedGet(cx, proxy, index, &value)) return false;
    desc.set(mozilla::Some(JS::PropertyDescriptor::Data(
        value, {JS::PropertyAttribute::Configurable, JS::PropertyAttribute::Enumerable,
                JS::PropertyAttribute::Writable})));
    return true;
  }

  // There is no set trap here, so an ordinary element assignment also arrives as a definition, by
  // way of the base class. Of the descriptor just the value is used.
  bool defineProperty(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                      JS::Handle<JS::PropertyDescriptor> desc, JS::ObjectOpResult& result) const override {
    uint32_t index;
    if (!IndexOf(id, &index)) return result.failReadOnly();  // no expando properties
    if (!desc.hasValue() || desc.isAccessorDescriptor()) return result.failNotDataDescriptor();
    return IndexedSet(cx, proxy, index, desc.value()) && result.succeed();
  }

  bool ownPropertyKeys(JSContext* cx, JS::HandleObject proxy,
                       JS::MutableHandleIdVector props) const override {
    uint32_t length;
    if (!IndexedLength(cx, proxy, &length)) return false;
    // Reserving first is what permits the appends below, which do not check for space. A length of
    // 3 lists the keys 0, 1 and 2.
    if (!props.reserve(length)) return false;
    for (uint32_t i = 0; i < length; ++i)
      props.infallibleAppend(JS::PropertyKey::Int(static_cast<int32_t>(i)));
    return true;
  }

  bool delete_(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
               JS::ObjectOpResult& result) const override {
    uint32_t index, length;
    if (!IndexOf(id, &index)) return result.succeed();
    if (!IndexedLength(cx, proxy, &length)) return false;
    // With length 3, deleting element 1 is refused, while deleting element 3 succeeds because
    // nothing is there.
    return index < length ? result.failCantDelete() : result.succeed();
  }

  bool getPrototypeIfOrdinary(JSContext*, JS::HandleObject, bool* isOrdinary,
                              JS::MutableHandleObject) const override {
    // Only asked of proxies with a lazy prototype; these have a fixed one.
    *isOrdinary = false;
    return true;
  }

  // Refusing this makes Object.freeze and Object.seal fail too, and agrees with isExtensible
  // below.
  bool preventExtensions(JSContext*, JS::HandleObject, JS::ObjectOpResult& result) const override {
    return result.failCantPreventExtensions();
  }

  bool isExtensible(JSContext*, JS::HandleObject, bool* extensible) const override {
    *extensible = true;
    return true;
  }

  // Answers from the length alone, which spares fetching and converting the element as a
  // descriptor would.
  bool hasOwn(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    uint32_t index, length;
    *bp = false;
    if (!IndexOf(id, &index)) return true;
    if (!IndexedLength(cx, proxy, &length)) return false;
    *bp = index < length;
    return true;
  }

  bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
           JS::MutableHandleValue vp) const override {
    uint32_t index, length;
    if (!IndexOf(id, &index)) return ::js::BaseProxyHandler::get(cx, proxy, receiver, id, vp);
    if (!IndexedLength(cx, proxy, &length)) return false;
    // Reading past the end gives undefined without a look at the prototype.
    if (index >= length) {
      vp.setUndefined();
      return true;
    }
    return IndexedGet(cx, proxy, index, vp);
  }

  // Finalizing on the main thread is required, since the holder is handed to its environment.
  bool finalizeInBackground(const JS::Value&) const override { return false; }
  void finalize(JS::GCContext*, JSObject* proxy) const override { FinalizeIndexedHostObject(proxy); }
};

// One handler without state serves all proxies; what differs between them is in the private value.
const IndexedHostHandler kHandler;

}  // namespace

// Comparing the family address recognizes the handler without needing RTTI.
bool IsIndexedHostObject(JSObject* object) {
  return ::js::IsProxy(object) && ::js::GetProxyHandler(object)->family() == &kFamily;
}

// The holder travels as the proxy's private value, where the element access code reads it back. On
// failure the result is null and the holder stays with the caller.
JSObject* NewIndexedHostObject(JSContext* cx, JS::HandleObject proto, void* holder) {
  JS::RootedValue priv(cx, JS::PrivateValue(holder));
  return ::js::NewProxyObject(cx, &kHandler, priv, proto);
}

}  // namespace keelson::js::detail
