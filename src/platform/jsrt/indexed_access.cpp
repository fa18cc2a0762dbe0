// The element access behind array-like host objects (see indexed_proxy_internal.h).
#include <js/Proxy.h>

#include <string>

#include "platform/jsrt/binding_description.h"
#include "platform/jsrt/binding_host.h"
#include "platform/jsrt/indexed_proxy_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

Holder* HolderOfProxy(JSObject* proxy) {
  return static_cast<Holder*>(::js::GetProxyPrivate(proxy).toPrivate());
}

// Borrowed pointers for a single access: each call fetches them afresh, since the native object
// can be gone by the next one.
struct Elements {
  void* self;
  const IndexerEntry* indexer;
};

// The proxy's type must have an indexer, as it is dereferenced unchecked; a destroyed native
// object ends in ThrowDestroyed instead.
Elements ElementsOf(JSObject* proxy) {
  Holder* holder = HolderOfProxy(proxy);
  void* self = holder->Get();
  if (!self) ThrowDestroyed(*holder);
  return {self, &*holder->binding->description->indexer};
}

// Turns C++ exceptions into the engine's convention, false with an error pending. For
// PendingException the engine already holds the error, so nothing is set.
template <class F>
bool Guarded(JSContext* cx, F&& body) {
  try {
    body();
    return true;
  } catch (const PendingException&) {
    return false;
  } catch (const BindingError& e) {
    // No call arguments exist here, so unlike ReportCaughtException no member name is put in
    // front.
    SetScriptError(cx, e.Kind(), e.what());
    return false;
  } catch (const std::exception& e) {
    SetNativeFailure(cx, e.what());
    return false;
  }
}

}  // namespace

bool IndexedLength(JSContext* cx, JSObject* proxy, uint32_t* length) {
  return Guarded(cx, [&] {
    Elements e = ElementsOf(proxy);
    *length = e.indexer->length(e.self);
  });
}

bool IndexedGet(JSContext* cx, JSObject* proxy, uint32_t index, JS::MutableHandleValue out) {
  return Guarded(cx, [&] {
    Elements e = ElementsOf(proxy);
    e.indexer->get(cx, e.self, index, out);
  });
}

bool IndexedSet(JSContext* cx, JSObject* proxy, uint32_t index, JS::HandleValue value) {
  return Guarded(cx, [&] {
    Elements e = ElementsOf(proxy);
    const uint32_t length = e.indexer->length(e.self);
    // Writing cannot append: with length 3, index 2 is the last accepted and index 3 raises a
    // RangeError.
    if (index >= length)
      throw BindingError(
          ErrorKind::RangeError,
          "index " + std::to_string(index) + " is out of range (length " + std::to_string(length) + ")");
    e.indexer->set(cx, e.self, index, value);
  });
}

// Takes the holder directly, because ElementsOf would throw for an object already destroyed.
void FinalizeIndexedHostObject(JSObject* proxy) { FinalizeHeld(HolderOfProxy(proxy)); }

}  // namespace keelson::js::detail
