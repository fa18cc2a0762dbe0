#pragma once
// Script failures seen from native code: the pending exception as text, for ScriptError and for the
// engine log.
#include <jsapi.h>

#include <string>
#include <string_view>

namespace keelson::js::detail {

struct ScriptFailure {
  std::string message;  // "TypeError: x is undefined"
  std::string stack;    // one frame a line, "f@util.js:3:7"
};

// Takes the pending exception off the context.
ScriptFailure TakePendingFailure(JSContext* cx);
// The failure a thrown or rejected value stands for; `fallbackStack` (a saved frame, may be null)
// serves when the value is not an Error carrying its own stack.
ScriptFailure DescribeFailure(JSContext* cx, JS::HandleValue value, JS::HandleObject fallbackStack);
[[noreturn]] void ThrowPendingAsScriptError(JSContext* cx);
// Writes the pending exception to the engine log as "<what>: <message>" with the script stack.
void LogPendingFailure(JSContext* cx, std::string_view what);
void LogFailure(std::string_view what, const ScriptFailure& failure);

std::string StackText(JSContext* cx, JS::HandleObject savedFrame);
std::string CurrentStackText(JSContext* cx);
// A value as console output shows it.
std::string DescribeValue(JSContext* cx, JS::HandleValue value);

}  // namespace keelson::js::detail
