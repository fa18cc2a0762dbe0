#pragma once
// Log: the host's static logger. A message passes when its group is switched on and the current level
// lets its severity through; it is then tagged "[group] " and handed to the one installed provider.
//
// The level operations are compiled only on request: call them through the KEELSON_LOG_* macros below,
// which remove the call and the evaluation of its arguments unless the build defines
// KEELSON_LOGGING_ENABLED (KEELSON_LOG_ASSERT_DEV: or KEELSON_STAGING). The operations stay in Log in
// every build so that scripts can call them; without the symbol they do nothing.
//
// The level and group tests are inline, on two constant-initialised atomics, and come before any
// argument is built: a rejected message costs two loads and no call. Formatting goes through one
// shared buffer under one lock, so messages from several threads never mix.
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "logging/log_format.h"
#include "logging/log_groups.h"
#include "logging/log_level.h"
#include "logging/log_provider.h"
#include "logging/log_settings.h"

namespace Keelson {

template <class T>
concept LogArgumentValue =
    std::constructible_from<LogArgument, const T&> && !std::same_as<T, std::span<const LogArgument>>;

namespace log_detail {

#if defined(KEELSON_LOGGING_ENABLED)
inline constexpr bool LoggingCompiledIn = true;
#else
inline constexpr bool LoggingCompiledIn = false;
#endif
#if defined(KEELSON_LOGGING_ENABLED) || defined(KEELSON_STAGING)
inline constexpr bool DevAssertsCompiledIn = true;
#else
inline constexpr bool DevAssertsCompiledIn = false;
#endif

// The switched-on groups and the level. Until Log's set-up has run they let every message through to
// it, so that the first message is tested against the settings the set-up reads.
struct LogGate {
  std::atomic<int32_t> enabledLogGroups{static_cast<int32_t>(AllLogGroups)};
  std::atomic<int32_t> logLevel{static_cast<int32_t>(LogLevel::All)};
};
inline constinit LogGate gLogGate;

inline bool Passes(LogSeverity severity, LogGroups group) {
  return LogLevelPasses(Keelson::LogLevel{gLogGate.logLevel.load(std::memory_order_relaxed)}, severity) &&
         IsGroupEnabled(group, LogGroups{gLogGate.enabledLogGroups.load(std::memory_order_relaxed)});
}

}  // namespace log_detail

class Log {
 public:
  Log() = delete;

  // Where a log file is or would be written; null when none.
  static std::optional<std::string> LogPath();
  static Keelson::LogLevel LogLevel();
  // Any value is stored; see LogLevelPasses for what values outside the members let through.
  static void SetLogLevel(Keelson::LogLevel level);
  // Applies the asset's groups and level and decides LogPath (see NextLogPath); false for null.
  static bool LoadLogSettingsFromLogSettingsAsset(const LogSettings* logSettings);

  // Conditional operations: call them through the macros.

  // Closes the current provider, then installs this one; null is ignored.
  static void SetLogProvider(std::shared_ptr<ILogProvider> logProvider);
  static void EnableLogGroup(LogGroups group);
  static void DisableLogGroup(LogGroups group);
  static void EnableAllLogGroups();

  // The message is handed on as it stands, braces included.
  static void Verbose(LogGroups group, std::string_view message) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Verbose, group))
      WriteText(LogSeverity::Verbose, group, message);
  }
  static void Debug(LogGroups group, std::string_view message) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Debug, group))
      WriteText(LogSeverity::Debug, group, message);
  }
  static void Warning(LogGroups group, std::string_view message) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Warning, group))
      WriteText(LogSeverity::Warning, group, message);
  }
  static void Error(LogGroups group, std::string_view message) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Error, group))
      WriteText(LogSeverity::Error, group, message);
  }

  // With arguments, a text `format` is formatted (see log_format.h); otherwise `format`'s own text is
  // the message. A missing argument or a malformed format goes to the engine's error log instead, and
  // the message is lost.
  static void Verbose(LogGroups group, const LogArgument& format, std::span<const LogArgument> paramList) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Verbose, group))
      WriteFormatted(LogSeverity::Verbose, group, format, paramList);
  }
  static void Debug(LogGroups group, const LogArgument& format, std::span<const LogArgument> paramList) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Debug, group))
      WriteFormatted(LogSeverity::Debug, group, format, paramList);
  }
  static void Warning(LogGroups group, const LogArgument& format, std::span<const LogArgument> paramList) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Warning, group))
      WriteFormatted(LogSeverity::Warning, group, format, paramList);
  }
  static void Error(LogGroups group, const LogArgument& format, std::span<const LogArgument> paramList) {
    if (log_detail::LoggingCompiledIn && log_detail::Passes(LogSeverity::Error, group))
      WriteFormatted(LogSeverity::Error, group, format, paramList);
  }

  template <class Format, LogArgumentValue... Args>
  requires(sizeof...(Args) > 0 && std::constructible_from<LogArgument, const Format&>) static void Verbose(
      LogGroups group, const Format& format, const Args&... args) {
    if (!log_detail::LoggingCompiledIn || !log_detail::Passes(LogSeverity::Verbose, group)) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    WriteFormatted(LogSeverity::Verbose, group, LogArgument(format), list);
  }
  template <class Format, LogArgumentValue... Args>
  requires(sizeof...(Args) > 0 && std::constructible_from<LogArgument, const Format&>) static void Debug(
      LogGroups group, const Format& format, const Args&... args) {
    if (!log_detail::LoggingCompiledIn || !log_detail::Passes(LogSeverity::Debug, group)) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    WriteFormatted(LogSeverity::Debug, group, LogArgument(format), list);
  }
  template <class Format, LogArgumentValue... Args>
  requires(sizeof...(Args) > 0 && std::constructible_from<LogArgument, const Format&>) static void Warning(
      LogGroups group, const Format& format, const Args&... args) {
    if (!log_detail::LoggingCompiledIn || !log_detail::Passes(LogSeverity::Warning, group)) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    WriteFormatted(LogSeverity::Warning, group, LogArgument(format), list);
  }
  template <class Format, LogArgumentValue... Args>
  requires(sizeof...(Args) > 0 && std::constructible_from<LogArgument, const Format&>) static void Error(
      LogGroups group, const Format& format, const Args&... args) {
    if (!log_detail::LoggingCompiledIn || !log_detail::Passes(LogSeverity::Error, group)) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    WriteFormatted(LogSeverity::Error, group, LogArgument(format), list);
  }

  // When exprTrue is false: an Error of that group, "Assertion failed: " and the formatted message.
  static void Assert(bool exprTrue, LogGroups group, const LogArgument& format,
                     std::span<const LogArgument> paramList);
  static void AssertDev(bool exprTrue, LogGroups group, const LogArgument& format,
                        std::span<const LogArgument> paramList);
  template <LogArgumentValue... Args>
  static void Assert(bool exprTrue, LogGroups group, const LogArgument& format, const Args&... args) {
    if (exprTrue) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    Assert(exprTrue, group, format, std::span<const LogArgument>(list));
  }
  template <LogArgumentValue... Args>
  static void AssertDev(bool exprTrue, LogGroups group, const LogArgument& format, const Args&... args) {
    if (exprTrue) return;
    const std::array<LogArgument, sizeof...(Args)> list{LogArgument(args)...};
    AssertDev(exprTrue, group, format, std::span<const LogArgument>(list));
  }

  // Closes the installed provider but leaves it installed: later messages go to a closed provider.
  static void Shutdown();

 private:
  // A message that passed the inline tests: the set-up may not have run yet, so they are made again.
  static void WriteText(LogSeverity severity, LogGroups group, std::string_view message);
  static void WriteFormatted(LogSeverity severity, LogGroups group, const LogArgument& format,
                             std::span<const LogArgument> paramList);
};

}  // namespace Keelson

// Call sites. Without the symbol a call becomes an unevaluated operand: it is still type-checked, but
// neither it nor its arguments run.
#define KEELSON_LOG_DETAIL_DROP(call) static_cast<void>(sizeof((call, 0)))
#if defined(KEELSON_LOGGING_ENABLED)
#define KEELSON_LOG_DETAIL_CALL(call) call
#else
#define KEELSON_LOG_DETAIL_CALL(call) KEELSON_LOG_DETAIL_DROP(call)
#endif
#if defined(KEELSON_LOGGING_ENABLED) || defined(KEELSON_STAGING)
#define KEELSON_LOG_DETAIL_CALL_DEV(call) call
#else
#define KEELSON_LOG_DETAIL_CALL_DEV(call) KEELSON_LOG_DETAIL_DROP(call)
#endif

#define KEELSON_LOG_SET_PROVIDER(provider) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::SetLogProvider(provider))
#define KEELSON_LOG_ENABLE_GROUP(group) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::EnableLogGroup(group))
#define KEELSON_LOG_DISABLE_GROUP(group) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::DisableLogGroup(group))
#define KEELSON_LOG_ENABLE_ALL_GROUPS() KEELSON_LOG_DETAIL_CALL(::Keelson::Log::EnableAllLogGroups())
#define KEELSON_LOG_VERBOSE(...) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Verbose(__VA_ARGS__))
#define KEELSON_LOG_DEBUG(...) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Debug(__VA_ARGS__))
#define KEELSON_LOG_WARNING(...) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Warning(__VA_ARGS__))
#define KEELSON_LOG_ERROR(...) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Error(__VA_ARGS__))
#define KEELSON_LOG_ASSERT(...) KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Assert(__VA_ARGS__))
#define KEELSON_LOG_ASSERT_DEV(...) KEELSON_LOG_DETAIL_CALL_DEV(::Keelson::Log::AssertDev(__VA_ARGS__))
#define KEELSON_LOG_SHUTDOWN() KEELSON_LOG_DETAIL_CALL(::Keelson::Log::Shutdown())
