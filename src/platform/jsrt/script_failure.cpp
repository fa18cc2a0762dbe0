/*
 * Turns a script failure, or a single script value, into text that native code can throw or log.
 * TakePendingFailure moves the exception off the context and DescribeFailure splits it into
 * message and stack, which then go on as a ScriptError or an engine log entry. Describing can
 * itself run script, such as a toString or toJSON method, so the exception has to leave the
 * context first. When a helper's own engine call fails, it clears that new exception and answers
 * with a placeholder or empty text, so reporting one failure does not leave another pending.
 */
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/JSON.h>
#include <js/Stack.h>

#include "platform/engine/engine_log.h"
#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/runtime_internal.h"
#include "platform/jsrt/script_error.h"
#include "platform/jsrt/script_failure_internal.h"

namespace keelson::js::detail {

namespace {

std::string Utf8(JSContext* cx, JSString* string) {
  try {
    return ToUtf8(cx, string);
  } catch (const PendingException&) {
    JS_ClearPendingException(cx);
    return "(unreadable string)";
  }
}

// Null for a value that is not an object and for an object without a recorded stack. The result is
// not rooted: root it before anything that can collect, as ErrorStackText does.
JSObject* ErrorStack(JSContext* cx, JS::HandleValue value) {
  if (!value.isObject()) return nullptr;
  JS::RootedObject object(cx, &value.toObject());
  return JS::ExceptionStackOrNull(object);
}

// An error object, with a stack or without one (a syntax error found before any script ran).
bool IsError(JSContext* cx, JS::HandleValue value) {
  if (ErrorStack(cx, value)) return true;
  if (!value.isObject()) return false;
  JS::RootedObject object(cx, &value.toObject());
  return JS_ErrorFromException(cx, object) != nullptr;
}

struct ErrorReportText {
  std::string text;      // "SyntaxError: expected expression, got ';'"
  std::string location;  // "bundle.js:2:9", where the error says it happened; may be empty
};

ErrorReportText ErrorText(JSContext* cx, JS::HandleValue error) {
  JS::ExceptionStack stack(cx, error, nullptr);
  JS::ErrorReportBuilder report(cx);
  if (!report.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects) || !report.toStringResult()) {
    JS_ClearPendingException(cx);
    return {"Error", {}};
  }
  ErrorReportText out{report.toStringResult().c_str(), {}};
  if (const JSErrorReport* r = report.report(); r && r->filename && r->lineno > 0)
    out.location =
        std::string(r->filename) + ":" + std::to_string(r->lineno) + ":" + std::to_string(r->column + 1);
  return out;
}

// The error's stack, led by the error's own location when the stack does not start there: a syntax
// error names the module that failed to compile, while its stack only reaches the require call.
std::string ErrorStackText(JSContext* cx, JS::HandleValue error, const ErrorReportText& report) {
  JS::RootedObject savedFrame(cx, ErrorStack(cx, error));
  std::string frames = StackText(cx, savedFrame);
  if (report.location.empty()) return frames;
  const std::string top = frames.substr(0, frames.find('\n'));
  const size_t at = top.rfind('@');
  const std::string fileAndLine = report.location.substr(0, report.location.rfind(':') + 1);
  if (at != std::string::npos && top.compare(at + 1, fileAndLine.size(), fileAndLine) == 0) return frames;
  return "@" + report.location + (frames.empty() ? "" : "\n" + frames);
}

// False means there is no JSON text and `out` is untouched; a cyclic object ends here too, its
// exception cleared, and DescribeValue goes on to plain string conversion.
bool JsonText(JSContext* cx, JS::HandleValue value, std::string& out) {
  JS::RootedValue copy(cx, value);
  std::string text;
  auto append = [](const char16_t* chars, uint32_t length, void* data) {
    auto* s = static_cast<std::u16string*>(data);
    s->append(chars, length);
    return true;
  };
  std::u16string wide;
  if (!JS_Stringify(cx, &copy, nullptr, JS::NullHandleValue, append, &wide)) {
    JS_ClearPendingException(cx);
    return false;
  }
  if (wide.empty()) return false;  // undefined, a function
  JSString* s = JS_NewUCStringCopyN(cx, wide.data(), wide.size());
  if (!s) {
    JS_ClearPendingException(cx);
    return false;
  }
  out = Utf8(cx, s);
  return true;
}

}  // namespace

std::string StackText(JSContext* cx, JS::HandleObject savedFrame) {
  if (!savedFrame) return {};
  JS::RootedString text(cx);
  // ErrorStackText searches the top frame for '@' and "file:line:", so it depends on this format.
  if (!JS::BuildStackString(cx, nullptr, savedFrame, &text, 0, ::js::StackFormat::SpiderMonkey)) {
    JS_ClearPendingException(cx);
    return {};
  }
  std::string s = Utf8(cx, text);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string CurrentStackText(JSContext* cx) {
  JS::RootedObject frame(cx);
  if (!JS::CaptureCurrentStack(cx, &frame)) {
    JS_ClearPendingException(cx);
    return {};
  }
  return StackText(cx, frame);
}

std::string DescribeValue(JSContext* cx, JS::HandleValue value) {
  if (value.isString()) return Utf8(cx, value.toString());
  // Symbols need their own case because JS::ToString throws on them.
  if (value.isSymbol()) {
    JS::RootedString description(cx, JS::GetSymbolDescription(JS::RootedSymbol(cx, value.toSymbol())));
    return "Symbol(" + (description ? Utf8(cx, description) : std::string()) + ")";
  }
  // Tested before JSON, since an Error's message and stack are not enumerable and it would usually
  // print as "{}".
  if (IsError(cx, value)) {
    const ErrorReportText report = ErrorText(cx, value);
    std::string frames = ErrorStackText(cx, value, report);
    return frames.empty() ? report.text : report.text + "\n" + frames;
  }
  if (value.isObject() && !HolderOf(value) && !JS::IsCallable(&value.toObject())) {
    std::string json;
    if (JsonText(cx, value, json)) return json;
  }
  JSString* s = JS::ToString(cx, value);
  if (!s) {
    JS_ClearPendingException(cx);
    return "(unprintable value)";
  }
  return Utf8(cx, s);
}

ScriptFailure DescribeFailure(JSContext* cx, JS::HandleValue value, JS::HandleObject fallbackStack) {
  // An error never uses `fallbackStack`, even when it has no stack of its own. A thrown string
  // "boom" gives the message "boom" with the fallback's frames.
  if (IsError(cx, value)) {
    ErrorReportText report = ErrorText(cx, value);
    std::string frames = ErrorStackText(cx, value, report);
    return {std::move(report.text), std::move(frames)};
  }
  return {DescribeValue(cx, value), StackText(cx, fallbackStack)};
}

ScriptFailure TakePendingFailure(JSContext* cx) {
  // A termination leaves no exception on the context, so the reason comes from the runtime's stop
  // record if there is one.
  if (!JS_IsExceptionPending(cx)) {
    if (const ScriptFailure* stop = ScriptStopFailure()) return *stop;
    return {"the script was terminated", {}};
  }
  JS::ExceptionStack exception(cx);
  if (!JS::StealPendingExceptionStack(cx, &exception)) {
    JS_ClearPendingException(cx);
    return {"a script failure could not be read", {}};
  }
  return DescribeFailure(cx, exception.exception(), exception.stack());
}

void ThrowPendingAsScriptError(JSContext* cx) {
  ScriptFailure failure = TakePendingFailure(cx);
  throw ScriptError(std::move(failure.message), std::move(failure.stack));
}

// The stack is written into the text and also passed separately. With "timer" the text reads
// "timer: TypeError: x is undefined", then the frames on the following lines.
void LogFailure(std::string_view what, const ScriptFailure& failure) {
  std::string text = std::string(what) + ": " + failure.message;
  if (!failure.stack.empty()) text += "\n" + failure.stack;
  engine::EngineLog::Write(engine::LogType::Exception, text, failure.stack);
}

// The failure ends here: the exception is off the context afterwards and the caller carries on.
void LogPendingFailure(JSContext* cx, std::string_view what) { LogFailure(what, TakePendingFailure(cx)); }

}  // namespace keelson::js::detail
