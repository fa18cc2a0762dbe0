#pragma once
// Message arguments and composite formatting. A format holds numbered placeholders
// "{index[,alignment][:specifier]}" and "{{" / "}}" for literal braces. Specifiers: D and X/x for
// integers, F, N and E/e for any number, each with an optional precision of 0-99 digits; text, booleans
// and null ignore the specifier.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Keelson {

class LogFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A placeholder names an argument beyond the end of the list.
class LogMissingArgumentError : public LogFormatError {
 public:
  using LogFormatError::LogFormatError;
};

// The format breaks the placeholder syntax, or a specifier does not fit its argument.
class LogMalformedFormatError : public LogFormatError {
 public:
  using LogFormatError::LogFormatError;
};

template <class T>
concept LogInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// One message argument. Text is viewed, not copied, unless it is given as an rvalue std::string: a
// viewed argument must not outlive the call it is passed to, which keeps call sites allocation-free.
class LogArgument {
 public:
  LogArgument() = default;
  LogArgument(std::nullptr_t) {}
  LogArgument(bool value) : _value(value) {}
  LogArgument(char value) : _value(std::string(1, value)) {}
  template <LogInteger T>
  LogArgument(T value) {
    if constexpr (std::is_signed_v<T>)
      _value = static_cast<int64_t>(value);
    else
      _value = static_cast<uint64_t>(value);
  }
  LogArgument(double value) : _value(value) {}
  LogArgument(float value) : _value(static_cast<double>(value)) {}
  LogArgument(const char* text) {
    if (text != nullptr) _value = std::string_view(text);
  }
  LogArgument(std::string_view text) : _value(text) {}
  LogArgument(const std::string& text) : _value(std::string_view(text)) {}
  LogArgument(std::string&& text) : _value(std::move(text)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(_value); }
  bool IsText() const;
  // Only meaningful when IsText().
  std::string_view Text() const;

  // The value's own text: decimal integers, the shortest round-trip form of a double (exponent form
  // below 1E-05 and from 1E+15), "True"/"False", the text itself, nothing for null.
  void AppendText(std::string& out) const;

 private:
  friend void AppendCompositeFormat(std::string&, std::string_view, std::span<const LogArgument>);

  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string_view, std::string> _value;
};

// Appends `format` with its placeholders replaced. Throws LogMissingArgumentError or
// LogMalformedFormatError; `out` then holds a partial result.
void AppendCompositeFormat(std::string& out, std::string_view format, std::span<const LogArgument> args);

}  // namespace Keelson
