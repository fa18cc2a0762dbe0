#pragma once
// Routines from script: a generator, or any object with a next() method, goes wherever native code
// takes a routine (std::shared_ptr<engine::Routine>). Resuming the adapted routine calls next(); what
// it yielded becomes the routine's current value, read as the engine reads yields:
//   null, undefined                         wait a frame
//   a generator, an object with next()      a child routine, adapted the same way
//   a host object of an engine wait type    that object (a time wait, a custom wait, a routine handle,
//     or a native routine: Engine.Yieldable and the types bound below it)
//   anything else                           an ordinary value: the engine waits a frame
// Scripts that read yielded values back (EnumeratorStack.RunOnce) get what the script yielded.
// Stepped as part of a chain (a controller's stack), the chain's script routines of one environment
// are resumed in one call into script per step (script_routine_walk.cpp).
//
// A stack printout names a generator by its generator function. A throw inside the script routine
// leaves MoveNext as a ScriptRoutineError with the script's message and stack. An async generator is
// refused: its next() answers with a promise, so it cannot say within the frame what it yielded.
//
// Every environment has "Engine.Yieldable" and "Engine.Routine" (no constructors). Bindings of wait
// types declare .base<engine::Yieldable>(), of routine types .base<engine::Routine>(), so that an
// object of theirs yielded by a script reaches the engine as itself.
#include <jsapi.h>

#include <memory>
#include <string>

#include "platform/engine/routine.h"
#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/script_error.h"

namespace keelson::js {

// A script routine's failure. what() is the script's message followed by its stack (one frame a
// line), so that the engine's log of the failed routine shows where it failed; Message() is the
// message alone.
class ScriptRoutineError : public ScriptError {
 public:
  ScriptRoutineError(const std::string& message, std::string scriptStack)
      : ScriptError(scriptStack.empty() ? message : message + "\n" + scriptStack, scriptStack),
        message_(message) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

namespace detail {

// A script object, not a host object, with a callable next.
bool IsScriptIterator(JSContext* cx, JS::HandleValue value);
// The routine adapting a script iterator; throws a TypeError naming what was given otherwise.
std::shared_ptr<engine::Routine> AdaptScriptRoutine(JSContext* cx, JS::HandleValue value);
// A script value as a yield, and back.
engine::YieldValue YieldValueOf(JSContext* cx, JS::HandleValue value);
void YieldValueToScript(JSContext* cx, const engine::YieldValue& value, JS::MutableHandleValue out);

}  // namespace detail

template <>
struct Convert<std::shared_ptr<engine::Routine>> {
  static bool Matches(JSContext* cx, JS::HandleValue v) {
    return detail::MatchesHost(v, kTypeInfo<engine::Routine>) || detail::IsScriptIterator(cx, v);
  }
  static std::shared_ptr<engine::Routine> From(JSContext* cx, JS::HandleValue v) {
    if (v.isNullOrUndefined()) return nullptr;
    if (detail::HolderOf(v)) {
      engine::Routine* routine = detail::UnwrapOrNull<engine::Routine>(v);
      return std::shared_ptr<engine::Routine>(detail::HolderOf(v)->owner, routine);
    }
    return detail::AdaptScriptRoutine(cx, v);
  }
  static void To(JSContext* cx, const std::shared_ptr<engine::Routine>& value, JS::MutableHandleValue out) {
    detail::YieldValueToScript(cx, value, out);
  }
  static TypeRef Describe() { return PrimitiveType("Engine.Routine | Iterator<unknown>"); }
};

// Any script value is a yield value.
template <>
struct Convert<engine::YieldValue> {
  static bool Matches(JSContext*, JS::HandleValue) { return true; }
  static engine::YieldValue From(JSContext* cx, JS::HandleValue v) { return detail::YieldValueOf(cx, v); }
  static void To(JSContext* cx, const engine::YieldValue& value, JS::MutableHandleValue out) {
    detail::YieldValueToScript(cx, value, out);
  }
  static TypeRef Describe() { return PrimitiveType("unknown"); }
};

}  // namespace keelson::js
