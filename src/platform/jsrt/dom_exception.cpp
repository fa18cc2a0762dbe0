// DOMException: the web's error type for failures with a name (InvalidCharacterError from atob,
// DataCloneError from structuredClone). An Error by its prototype, with `name`, `message` and the
// legacy numeric `code` read from the instance, and the script stack of where it was made.
#include <array>
#include <string_view>

#include <js/Realm.h>

#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_glue.h"
#include "platform/jsrt/script_failure_internal.h"
#include "platform/jsrt/globals_internal.h"

namespace keelson::js::detail {

namespace {

// Indexes of the reserved slots that hold the instance's strings; kSlotCount must stay last, since
// it sizes the class.
enum Slot : uint32_t { kMessage, kName, kSlotCount };

const JSClass kDomExceptionClass = {"DOMException", JSCLASS_HAS_RESERVED_SLOTS(kSlotCount), nullptr, nullptr, nullptr, nullptr};

// The names that had a numeric code before names replaced them; any other name has code 0.
constexpr std::array<std::string_view, 25> kLegacyCodeNames = {
    "IndexSizeError",     "DOMStringSizeError",    "HierarchyRequestError", "WrongDocumentError",
    "InvalidCharacterError", "NoDataAllowedError", "NoModificationAllowedError", "NotFoundError",
    "NotSupportedError",  "InUseAttributeError",   "InvalidStateError",     "SyntaxError",
    "InvalidModificationError", "NamespaceError",  "InvalidAccessError",    "ValidationError",
    "TypeMismatchError",  "SecurityError",         "NetworkError",          "AbortError",
    "URLMismatchError",   "QuotaExceededError",    "TimeoutError",          "InvalidNodeTypeError",
    "DataCloneError",
};

// Builds the object for both script's `new` and ThrowDomException. On failure the script exception
// is already pending on cx, and PendingException only unwinds the C++ frames.
JSObject* NewDomException(JSContext* cx, JS::HandleObject prototype, JS::HandleString message,
                          JS::HandleString name) {
  JS::RootedObject self(cx, JS_NewObjectWithGivenProto(cx, &kDomExceptionClass, prototype));
  if (!self) throw PendingException();
  JS::SetReservedSlot(self, kMessage, JS::StringValue(message));
  JS::SetReservedSlot(self, kName, JS::StringValue(name));
  // The text is taken now, while the frames that made the exception are still on the stack. It
  // becomes an own property, which scripts can overwrite or delete.
  JS::RootedValue stack(cx, JS::StringValue(NewStringFromUtf8(cx, CurrentStackText(cx))));
  if (!JS_DefineProperty(cx, self, "stack", stack, JSPROP_ENUMERATE)) throw PendingException();
  return self;
}

// Needs DefineDomException to have run for the current global, because toObject() requires the
// slot to hold an object.
JSObject* Prototype(JSContext* cx) {
  return &JS::GetReservedSlot(JS::CurrentGlobalOrNull(cx), kDomExceptionPrototypeSlot).toObject();
}

void Construct(JSContext* cx, JS::CallArgs& args) {
  // Must come first: newTarget, read below, has a meaning only in a constructing call.
  RequireConstructingCall(args);
  JS::RootedString message(cx, JS_GetEmptyString(cx));
  JS::RootedString name(cx, JS_NewStringCopyZ(cx, "Error"));
  // Undefined counts as not given, but null does not: it becomes the text "null". ToString can run
  // script code and throw, and the message is converted before the name.
  if (!args.get(0).isUndefined() && !(message = JS::ToString(cx, args[0]))) throw PendingException();
  if (!args.get(1).isUndefined() && !(name = JS::ToString(cx, args[1]))) throw PendingException();
  // A subclass's `new.target` prototype, as for any constructor.
  JS::RootedObject newTarget(cx, &args.newTarget().toObject());
  JS::RootedValue prototypeValue(cx);
  if (!JS_GetProperty(cx, newTarget, "prototype", &prototypeValue)) throw PendingException();
  // A `prototype` that is not an object, such as a number, falls back to the built-in one.
  JS::RootedObject prototype(cx, prototypeValue.isObject() ? &prototypeValue.toObject() : Prototype(cx));
  args.rval().setObject(*NewDomException(cx, prototype, message, name));
}

// One template serves both string getters. Script can call a getter on any value, so the receiver
// is matched against the class before a slot is read.
template <Slot S>
void GetSlot(JSContext* cx, JS::CallArgs& args) {
  (void)cx;
  args.rval().set(JS::GetReservedSlot(WebReceiver(args, kDomExceptionClass, "DOMException"), S));
}

void GetCode(JSContext* cx, JS::CallArgs& args) {
  // Uses the return value as scratch space: the name is placed there, copied out as UTF-8, and
  // then overwritten by the number.
  GetSlot<kName>(cx, args);
  const std::string name = ToUtf8(cx, args.rval().toString());
  args.rval().setInt32(0);
  // The code is the position in the table plus one, so the order of the names must not change.
  // "IndexSizeError" at index 0 gives 1, and "DataCloneError" at index 24 gives 25.
  for (size_t i = 0; i < kLegacyCodeNames.size(); ++i)
    if (kLegacyCodeNames[i] == name) args.rval().setInt32(int32_t(i + 1));
}

// These are getters without setters, so assigning to them does not change the slots.
const JSPropertySpec kProperties[] = {
    JS_PSG("message", &Trampoline<&GetSlot<kMessage>>, JSPROP_ENUMERATE),
    JS_PSG("name", &Trampoline<&GetSlot<kName>>, JSPROP_ENUMERATE),
    JS_PSG("code", &Trampoline<&GetCode>, JSPROP_ENUMERATE),
    JS_STRING_SYM_PS(toStringTag, "DOMException", JSPROP_READONLY),
    JS_PS_END,
};

}  // namespace

bool DefineDomException(JSContext* cx, JS::HandleObject global) {
  // Reads the Error prototype of cx's current realm, so the caller must already have entered the
  // realm of `global`.
  JS::RootedObject errorPrototype(cx, JS::GetRealmErrorPrototype(cx));
  JSObject* prototype = errorPrototype ? JS_InitClass(cx, global, errorPrototype, &kDomExceptionClass,
                                                      &Trampoline<&Construct>, 2, kProperties, nullptr,
                                                      nullptr, nullptr)
                                       : nullptr;
  if (!prototype) return false;
  // Kept where scripts cannot replace it: a failure makes its DOMException whatever the global holds.
  JS::SetReservedSlot(global, kDomExceptionPrototypeSlot, JS::ObjectValue(*prototype));
  return true;
}

void ThrowDomException(JSContext* cx, std::string_view name, std::string_view message) {
  // Each value is rooted as soon as it exists, because the allocations that follow can start a
  // collection that moves or frees it.
  JS::RootedObject prototype(cx, Prototype(cx));
  JS::RootedString messageString(cx, NewStringFromUtf8(cx, message));
  JS::RootedString nameString(cx, NewStringFromUtf8(cx, name));
  JS::RootedValue error(cx, JS::ObjectValue(*NewDomException(cx, prototype, messageString, nameString)));
  // The order is fixed: the script exception is made pending first, then the C++ throw unwinds to
  // the caller. This function does not return normally.
  JS_SetPendingException(cx, error);
  throw PendingException();
}

}  // namespace keelson::js::detail
