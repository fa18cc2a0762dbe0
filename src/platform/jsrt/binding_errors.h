#pragma once
// Failures crossing into script. No C++ exception ever unwinds through the script engine: every
// native the engine calls runs its body inside Trampoline, which turns what the body threw into a
// script error. A native failure's message reads "<prefix><message>" and its native stack trace (short
// function names, no addresses) is the error's `nativeStack`; failures of the binding itself
// (arguments, conversions, destroyed objects) are thrown with their own text and no native frames.
#include <jsapi.h>

#include <exception>
#include <string>
#include <string_view>

#include "platform/jsrt/binding_description.h"

namespace keelson::js {

inline constexpr std::string_view kNativeErrorPrefix = "native exception: ";

namespace detail {

enum class ErrorKind { Error, TypeError, RangeError };

class BindingError : public std::exception {
 public:
  // `namesMember`: the script error starts with the name of the member that was called.
  BindingError(ErrorKind kind, std::string message, bool namesMember = true)
      : kind_(kind), message_(std::move(message)), namesMember_(namesMember) {}
  const char* what() const noexcept override { return message_.c_str(); }
  ErrorKind Kind() const { return kind_; }
  bool NamesMember() const { return namesMember_; }

 private:
  ErrorKind kind_;
  std::string message_;
  bool namesMember_;
};

// Thrown when a script exception is already pending on the context (a conversion ran script that threw).
struct PendingException {};

// Sets a script error of this kind as the pending exception.
void SetScriptError(JSContext* cx, ErrorKind kind, std::string_view message);
// Called inside a catch block: reports the exception in flight as a script error. Returns false.
bool ReportCaughtException(JSContext* cx, const JS::CallArgs& args);
// Sets the script error of a native failure with this message as the pending exception, its native
// stack trace captured here; the environment's onNativeFailure is told of it.
void SetNativeFailure(JSContext* cx, std::string_view message);

template <InvokeFn Body>
bool Trampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  try {
    Body(cx, args);
    return true;
  } catch (...) {
    return ReportCaughtException(cx, args);
  }
}

}  // namespace detail

// For adapters in bindings files: the script sees "<member>: <message>" as a TypeError (a wrong
// kind of argument) or a RangeError (a value out of its range), not a native failure.
[[noreturn]] inline void ThrowTypeError(std::string message) {
  throw detail::BindingError(detail::ErrorKind::TypeError, std::move(message));
}
[[noreturn]] inline void ThrowRangeError(std::string message) {
  throw detail::BindingError(detail::ErrorKind::RangeError, std::move(message));
}
// A plain Error with the same form, for misuse that is neither (an object used after it is gone).
[[noreturn]] inline void ThrowError(std::string message) {
  throw detail::BindingError(detail::ErrorKind::Error, std::move(message));
}

}  // namespace keelson::js
