#pragma once
// Array-like host objects (byte and string arrays) are proxies, so that `a[i]` reads and writes the
// native elements; everything else resolves through their prototype as for any host object.
//
// The engine is built without RTTI, so the proxy handler lives in a file of its own compiled without
// it; that file sees the elements only through these functions. Each returns false with a script
// exception pending when it fails.
#include <jsapi.h>

namespace keelson::js::detail {

JSObject* NewIndexedHostObject(JSContext* cx, JS::HandleObject proto, void* holder);
bool IsIndexedHostObject(JSObject* object);

bool IndexedLength(JSContext* cx, JSObject* proxy, uint32_t* length);
bool IndexedGet(JSContext* cx, JSObject* proxy, uint32_t index, JS::MutableHandleValue out);
bool IndexedSet(JSContext* cx, JSObject* proxy, uint32_t index, JS::HandleValue value);
void FinalizeIndexedHostObject(JSObject* proxy);

}  // namespace keelson::js::detail
