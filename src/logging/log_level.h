#pragma once
// The lowest severity that still passes. Any 32-bit value can be stored; the pass tests below decide
// what values outside 0-3 let through.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Keelson {

enum class LogLevel : int32_t {
  All = 0,
  DebugWarningsAndErrors = 1,
  WarningsAndErrors = 2,
  ErrorsOnly = 3,
};

enum class LogSeverity { Verbose, Debug, Warning, Error };

constexpr bool LogLevelPasses(LogLevel level, LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Verbose:
      return level == LogLevel::All;
    case LogSeverity::Debug:
      return level == LogLevel::All || level == LogLevel::DebugWarningsAndErrors;
    case LogSeverity::Warning:
      return level != LogLevel::ErrorsOnly;
    case LogSeverity::Error:
      return true;
  }
  return true;
}

// A member name in any case, or a decimal number (any 32-bit value); nullopt for anything else.
std::optional<LogLevel> ParseLogLevel(std::string_view text);

}  // namespace Keelson
