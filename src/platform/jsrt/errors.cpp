#include <js/ErrorReport.h>
#include <jsfriendapi.h>

#include "platform/engine/stack_trace.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_host.h"
#include "platform/jsrt/script_source.h"
#include "platform/jsrt/state_internal.h"
#include "platform/jsrt/runtime_internal.h"

namespace keelson::js::detail {

namespace {

// The position here is the error number: SetScriptError casts an ErrorKind straight to it, so the
// entries must keep the order of the enumerators.
const JSErrorFormatString kFormats[] = {
    {"KeelsonError", "{0}", 1, JSEXN_ERR},
    {"KeelsonTypeError", "{0}", 1, JSEXN_TYPEERR},
    {"KeelsonRangeError", "{0}", 1, JSEXN_RANGEERR},
};

const JSErrorFormatString* FormatOf(void*, const unsigned number) {
  return number < std::size(kFormats) ? &kFormats[number] : nullptr;
}

// The name of the function being called, for messages that start with it.
std::string MemberName(JSContext* cx, const JS::CallArgs& args) {
  JSFunction* fun = JS_GetObjectFunction(&args.callee());
  JSString* id = fun ? JS_GetFunctionDisplayId(fun) : nullptr;
  if (!id) return "native function";
  JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, JS::RootedString(cx, id));
  return chars ? chars.get() : "native function";
}

}  // namespace

void SetScriptError(JSContext* cx, ErrorKind kind, std::string_view message) {
  std::string text(message);
  JS_ReportErrorNumberUTF8(cx, FormatOf, nullptr, static_cast<unsigned>(kind), text.c_str());
  // The error names the calling script's file as the engine reads it (script_source.h).
  JS::AutoFilename caller;
  if (JS::DescribeScriptedCaller(cx, &caller) && caller.get()) NamePendingErrorFile(cx, caller.get());
}

[[gnu::noinline]] void SetNativeFailure(JSContext* cx, std::string_view message) {
  const std::string text = std::string(kNativeErrorPrefix) + std::string(message);
  // Leave out this function and the one reporting the failure; the trace starts at the member's glue.
  const std::string frames = engine::CaptureStackTrace(2);
  SetScriptError(cx, ErrorKind::Error, text);
  JS::RootedValue error(cx);
  if (JS_GetPendingException(cx, &error) && error.isObject()) {
    // Taken off while the property is added, then put back whatever happens: a failure here loses
    // only the frames.
    JS_ClearPendingException(cx);
    JS::RootedObject object(cx, &error.toObject());
    JS::RootedString stack(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(frames.data(), frames.size())));
    if (stack) JS_DefineProperty(cx, object, "nativeStack", stack, JSPROP_READONLY);
    JS_SetPendingException(cx, error);
  }
  EnvironmentState* env = EnvironmentState::FromGlobal(JS::CurrentGlobalOrNull(cx));
  if (!env || !env->Options().onNativeFailure) return;
  try {
    env->Options().onNativeFailure(text, frames);
  } catch (...) {  // the script gets its error whatever the log does; nothing unwinds into the engine
  }
}

[[gnu::noinline]] bool ReportCaughtException(JSContext* cx, const JS::CallArgs& args) {
  if (ScriptStopping()) {  // whatever the native frame threw, the stop goes on up to the host
    JS_ClearPendingException(cx);
    return false;
  }
  try {
    throw;
  } catch (const PendingException&) {
    if (!JS_IsExceptionPending(cx)) SetScriptError(cx, ErrorKind::Error, "a script conversion failed");
  } catch (const BindingError& e) {
    if (e.NamesMember()) {
      SetScriptError(cx, e.Kind(), MemberName(cx, args) + ": " + e.what());
    } else {
      SetScriptError(cx, e.Kind(), e.what());
    }
  } catch (const std::exception& e) {
    SetNativeFailure(cx, e.what());
  } catch (...) {
    SetNativeFailure(cx, "unknown native exception");
  }
  return false;
}

void RequireConstructingCall(const JS::CallArgs& args) {
  if (!args.isConstructing())
    throw BindingError(ErrorKind::TypeError, "a constructor must be called with new");
}

}  // namespace keelson::js::detail
