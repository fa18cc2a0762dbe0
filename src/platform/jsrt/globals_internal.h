#pragma once
// The globals every environment gets besides `native`: console, timers, require and the web's own
// (TextEncoder/TextDecoder, queueMicrotask, performance, atob/btoa, structuredClone, DOMException).
#include <jsapi.h>

#include <string>
#include <string_view>

#include "platform/jsrt/binding_errors.h"

namespace keelson::js {
class TypeRegistry;
}

namespace keelson::js::detail {

// The global's reserved slots: the environment's state, then the prototype failures make their
// DOMExceptions with.
inline constexpr uint32_t kStateSlot = JSCLASS_GLOBAL_SLOT_COUNT;
inline constexpr uint32_t kDomExceptionPrototypeSlot = JSCLASS_GLOBAL_SLOT_COUNT + 1;
inline constexpr uint32_t kGlobalSlotCount = 2;

bool DefineConsole(JSContext* cx, JS::HandleObject global);
bool DefineTimers(JSContext* cx, JS::HandleObject global);
bool DefineDomException(JSContext* cx, JS::HandleObject global);
bool DefineTextCodecs(JSContext* cx, JS::HandleObject global);
bool DefineWebGlobals(JSContext* cx, JS::HandleObject global);
// A web global's failure: the message as the script sees it, without the member name put in front.
[[noreturn]] void FailWeb(ErrorKind kind, std::string message);
// `this` of a web global's method, when it is an instance of `clasp`; a TypeError naming `member`
// otherwise.
JSObject* WebReceiver(const JS::CallArgs& args, const JSClass& clasp, const char* member);
// The UTF-16 code units of a value converted to a string, as the web's string arguments are.
std::u16string StringUnits(JSContext* cx, JS::HandleValue value);
// Sets a DOMException of this name as the pending exception and throws PendingException.
[[noreturn]] void ThrowDomException(JSContext* cx, std::string_view name, std::string_view message);
// `require` for the module at `modulePath` ("" for code outside any module).
JSObject* NewRequireFunction(JSContext* cx, const std::string& modulePath);
// The runtime's own script-visible types: ByteArray, StringArray, Engine.Yieldable, Engine.Routine.
void AddBuiltinTypes(TypeRegistry& registry);
// The bases of what routines yield (script_routine.cpp).
void AddRoutineTypes(TypeRegistry& registry);

}  // namespace keelson::js::detail
