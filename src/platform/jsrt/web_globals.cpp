// The small globals a JavaScript developer expects of any host: queueMicrotask, performance.now(),
// atob/btoa and structuredClone, each as the web defines it, with the web's error types.
#include <js/StructuredClone.h>

#include <chrono>
#include <string>

#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_glue.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/state_internal.h"

namespace keelson::js::detail {

namespace {

// A microtask is a job of the environment's queue: it runs when the current macrotask ends, and
// what it throws is reported as any uncaught error is.
void QueueMicrotask(JSContext* cx, JS::CallArgs& args) {
  // args.get reads a missing argument as undefined, so a call without arguments fails here too and
  // args[0] is read only when it exists.
  if (!args.get(0).isObject() || !JS::IsCallable(&args[0].toObject()))
    FailWeb(ErrorKind::TypeError, "queueMicrotask: the callback must be a function");
  EnvironmentState::Current(cx).EnqueueJob(&args[0].toObject());
  args.rval().setUndefined();
}

// performance.now() reads the timers' clock, so it agrees with setTimeout, from the moment the
// environment was made.
enum PerformanceSlot : uint32_t { kOrigin, kPerformanceSlotCount };
// The address of this class is also the receiver check in PerformanceNow, so the object that holds
// the slot must be made from it.
const JSClass kPerformanceClass = {"Performance", JSCLASS_HAS_RESERVED_SLOTS(kPerformanceSlotCount), nullptr, nullptr, nullptr, nullptr};

void PerformanceNow(JSContext* cx, JS::CallArgs& args) {
  // A detached call, as in `const now = performance.now; now()`, has no such receiver and ends
  // here, before the slot is read.
  if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != &kPerformanceClass)
    FailWeb(ErrorKind::TypeError, "performance.now: the receiver is not the performance object");
  const double origin = JS::GetReservedSlot(&args.thisv().toObject(), kOrigin).toDouble();
  args.rval().setDouble(EnvironmentState::Current(cx).Now() - origin);
}

const JSFunctionSpec kPerformanceMethods[] = {
    JS_FN("now", &Trampoline<&PerformanceNow>, 0, JSPROP_ENUMERATE),
    JS_FS_END,
};

bool DefinePerformance(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject performance(cx, JS_NewObject(cx, &kPerformanceClass));
  if (!performance) return false;
  JS::SetReservedSlot(performance, kOrigin, JS::DoubleValue(EnvironmentState::Current(cx).Now()));
  using namespace std::chrono;
  // Wall-clock milliseconds since the Unix epoch, whereas kOrigin is a reading of the
  // environment's own clock; now() counts from the latter.
  const double timeOrigin = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
  return JS_DefineFunctions(cx, performance, kPerformanceMethods) &&
         JS_DefineProperty(cx, performance, "timeOrigin", timeOrigin, JSPROP_ENUMERATE | JSPROP_READONLY) &&
         JS_DefineProperty(cx, global, "performance", performance, 0);
}

// atob and btoa work on "binary strings": one character a byte, every character below 256.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Btoa(JSContext* cx, JS::CallArgs& args) {
  if (args.length() < 1) FailWeb(ErrorKind::TypeError, "btoa: 1 argument required");
  const std::u16string text = StringUnits(cx, args[0]);
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((text.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;
  for (char16_t c : text) {
    // Must come before the shift below, since a wider character would spill into the bits of the
    // byte before it.
    if (c > 0xFF) ThrowDomException(cx, "InvalidCharacterError", "btoa: the string has a character outside Latin-1");
    bits = bits << 8 | c;
    if (++count == 3) {
      // Cuts 24 bits into four indices, highest first: "Man" is 0x4D616E, which gives 19, 22, 5
      // and 46, so "TWFu".
      for (int shift = 18; shift >= 0; shift -= 6) out += kBase64[(bits >> shift) & 0x3F];
      bits = 0;
      count = 0;
    }
  }
  if (count > 0) {
    // Moves the leftover bytes to the top of the 24 bits, with zeros below. n bytes fill n + 1
    // characters and "=" the rest: "M" gives indices 19 and 16, so "TQ==".
    bits <<= 8 * (3 - count);
    for (int i = 0; i < 4; ++i) out += i <= count ? kBase64[(bits >> (18 - 6 * i)) & 0x3F] : '=';
  }
  args.rval().setString(JS_NewStringCopyN(cx, out.data(), out.size()));
}

// The forgiving decoder: ASCII whitespace is skipped, padding is optional, anything else fails.
void Atob(JSContext* cx, JS::CallArgs& args) {
  if (args.length() < 1) FailWeb(ErrorKind::TypeError, "atob: 1 argument required");
  std::u16string text = StringUnits(cx, args[0]);
  std::erase_if(text, [](char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; });
  // Padding counts only when it completes a group of four, so "TQ==" and "TQ" both decode, while
  // the "=" of "TQ=" stays and fails the alphabet lookup below. At least three characters are left
  // after the first pop, so the second back() has something to read.
  if (text.size() % 4 == 0 && !text.empty() && text.back() == '=') {
    text.pop_back();
    if (text.back() == '=') text.pop_back();
  }
  const auto invalid = [&] { ThrowDomException(cx, "InvalidCharacterError", "atob: the string is not valid base64"); };
  // A single leftover character carries six bits, too few for a byte.
  if (text.size() % 4 == 1) invalid();
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  for (char16_t c : text) {
    // The range is tested before narrowing to char; otherwise U+0141 would be cut to 0x41 and pass
    // as "A".
    const size_t value = c < 0x80 ? kBase64.find(char(c)) : std::string_view::npos;
    if (value == std::string_view::npos) invalid();
    bits = bits << 6 | uint32_t(value);
    if (++count == 4) {
      // The conversion to char keeps the low eight bits, so each shift picks one byte of the 24.
      out += char(bits >> 16);
      out += char(bits >> 8);
      out += char(bits);
      bits = 0;
      count = 0;
    }
  }
  // Two or three characters left carry one or two bytes; the bits past them are dropped.
  if (count == 2) out += char(bits >> 4);
  // Three characters hold 18 bits, two more than needed: "TWE" is 79236, and the shifts by 10 and
  // 2 give 77 and 97, "Ma".
  if (count == 3) {
    out += char(bits >> 10);
    out += char(bits >> 2);
  }
  // The bytes are taken as Latin-1, so byte 0xFF becomes the character U+00FF.
  args.rval().setString(JS_NewStringCopyN(cx, out.data(), out.size()));
}

// What the engine could not clone, as the DataCloneError's message.
void NoteCloneError(JSContext*, uint32_t errorId, void* closure, const char* message) {
  // The closure is the `error` string of StructuredClone. This callback only fills it and throws
  // nothing, so the caller raises the exception once the engine has returned.
  auto* text = static_cast<std::string*>(closure);
  if (message && *message) {
    *text = message;
    return;
  }
  switch (errorId) {
    case JS_SCERR_RECURSION: *text = "the value is nested too deeply to clone"; break;
    case JS_SCERR_TRANSFERABLE: *text = "the transfer list holds something that cannot be transferred"; break;
    case JS_SCERR_DUP_TRANSFERABLE: *text = "the transfer list names an object twice"; break;
    case JS_SCERR_TYPED_ARRAY_DETACHED: *text = "a buffer in the value is detached"; break;
    default: *text = "the value holds something that cannot be cloned (a function, a host object or a symbol)";
  }
}

void StructuredClone(JSContext* cx, JS::CallArgs& args) {
  if (args.length() < 1) FailWeb(ErrorKind::TypeError, "structuredClone: 1 argument required");
  // Stays undefined when no options are given, which the engine takes as nothing to transfer.
  JS::RootedValue transfer(cx);
  if (!args.get(1).isNullOrUndefined()) {
    if (!args[1].isObject()) FailWeb(ErrorKind::TypeError, "structuredClone: the options must be an object");
    JS::RootedObject options(cx, &args[1].toObject());
    // The read can run a getter of the script, and what that throws is passed on unchanged.
    if (!JS_GetProperty(cx, options, "transfer", &transfer)) throw PendingException();
    if (!transfer.isUndefined() && !transfer.isObject())
      FailWeb(ErrorKind::TypeError, "structuredClone: options.transfer must be an array");
  }
  std::string error;
  // The null entries leave host objects without a reader or writer, so cloning one fails through
  // NoteCloneError.
  const JSStructuredCloneCallbacks callbacks = {nullptr, nullptr, &NoteCloneError, nullptr,
                                                nullptr, nullptr, nullptr,          nullptr};
  // The data is read back at once in this process, so the SameProcess scope is enough. The buffer
  // keeps a pointer to `error`, which is declared first and so outlives it.
  JSAutoStructuredCloneBuffer buffer(JS::StructuredCloneScope::SameProcess, &callbacks, &error);
  JS::RootedValue clone(cx);
  if (buffer.write(cx, args[0], transfer, JS::CloneDataPolicy(), &callbacks, &error) &&
      buffer.read(cx, &clone, JS::CloneDataPolicy(), &callbacks, &error)) {
    args.rval().set(clone);
    return;
  }
  // An exception already pending, such as one thrown by a getter inside the value, goes out as it
  // is. Only a failure that left none becomes a DataCloneError.
  if (JS_IsExceptionPending(cx)) throw PendingException();
  ThrowDomException(cx, "DataCloneError", "structuredClone: " + (error.empty() ? "the value cannot be cloned" : error));
}

// The number after each function is the `length` a script sees, which leaves out optional
// arguments: structuredClone also reads a second one.
const JSFunctionSpec kWebFunctions[] = {
    JS_FN("queueMicrotask", &Trampoline<&QueueMicrotask>, 1, 0),
    JS_FN("atob", &Trampoline<&Atob>, 1, 0),
    JS_FN("btoa", &Trampoline<&Btoa>, 1, 0),
    JS_FN("structuredClone", &Trampoline<&StructuredClone>, 1, 0),
    JS_FS_END,
};

}  // namespace

// Stops at the first step that fails and answers false, with the later globals left undefined.
bool DefineWebGlobals(JSContext* cx, JS::HandleObject global) {
  return DefineDomException(cx, global) && DefineTextCodecs(cx, global) && DefinePerformance(cx, global) &&
         JS_DefineFunctions(cx, global, kWebFunctions);
}

}  // namespace keelson::js::detail
