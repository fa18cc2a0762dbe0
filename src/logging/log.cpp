/*
 * Keeps the process-wide logging state, built on first use, and turns each accepted message into
 * one line of text for the installed provider. Nearly every public operation calls GetState first,
 * because set-up overwrites the level and group switches and would undo a change made before it.
 * Write then tests the switches, takes the lock, formats and hands off. The switches are atomics
 * outside the lock; the provider, the shared buffer and the path change only under it once set-up
 * is done.
 */
#include "logging/log.h"

#include <atomic>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>

#include "logging/log_command_line.h"
#include "logging/log_path.h"
#include "logging/log_provider_engine_console.h"
#include "logging/log_provider_file.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_log.h"

namespace Keelson {

namespace {

using keelson::engine::Application;
using keelson::engine::EngineLog;

using log_detail::DevAssertsCompiledIn;
using log_detail::gLogGate;
using log_detail::LoggingCompiledIn;

// logger is never null after CreateState, since SetLogProvider turns null away. logRootDirectory
// is absent from the mutex's list because it is set once during set-up and only read afterwards.
struct State {
  std::shared_ptr<ILogProvider> logger;
  std::string logRootDirectory;
  std::string logMessageBuilder;
  std::optional<std::string> logPath;
  std::mutex mutex;  // the provider, the builder and logPath
};

// Per thread, so it tells a nested call on the owning thread from another thread that has to wait.
thread_local bool tHoldingStateLock = false;

// Re-entrant on the thread that holds it, so that a provider (or an engine-log listener behind one)
// that logs does not deadlock; its nested message is formatted in a buffer of its own.
class StateLock {
 public:
  // _nested records what was found on entry, so only the outermost lock on a thread unlocks the
  // mutex; an inner one leaves it held for the outer call.
  explicit StateLock(State& state) : _state(state), _nested(tHoldingStateLock) {
    if (_nested) return;
    _state.mutex.lock();
    tHoldingStateLock = true;
  }
  ~StateLock() {
    if (_nested) return;
    tHoldingStateLock = false;
    _state.mutex.unlock();
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  bool Nested() const { return _nested; }

 private:
  State& _state;
  bool _nested;
};

// Returns false and changes nothing for null, which lets CreateState fall back to a second asset.
// It takes the state as a parameter because it also runs during set-up, when GetState cannot be
// entered again.
bool ApplySettings(State& state, const LogSettings* settings) {
  if (settings == nullptr) return false;
  gLogGate.enabledLogGroups.store(static_cast<int32_t>(settings->LogGroups), std::memory_order_relaxed);
  gLogGate.logLevel.store(static_cast<int32_t>(settings->LogLevel), std::memory_order_relaxed);
  const std::time_t now = std::time(nullptr);
  std::tm localNow{};
  // localtime_r fills a local buffer; localtime would share one between threads.
  localtime_r(&now, &localNow);
  StateLock lock(state);
  // Asked under the lock, so the provider cannot be swapped between this answer and the path
  // chosen from it.
  const bool fileProviderInstalled =
      state.logger->GetProvider(LogProviderType::Of<LogProviderFile>()) != nullptr;
  state.logPath =
      NextLogPath(*settings, state.logRootDirectory, state.logPath, fileProviderInstalled, localNow);
  return true;
}

bool LoadLogSettingsFromLogSettingsAsset(State& state, std::string_view resourceNameNoExtension) {
  const auto settings = LoadLogSettingsResource(resourceNameNoExtension);
  return ApplySettings(state, settings ? &*settings : nullptr);
}

void SetLogSettingsFromCommandLine() {
  const auto settings = ReadLogLevelSwitch(Application::CommandLineArgs());
  if (settings.disableAllGroups) gLogGate.enabledLogGroups.store(0, std::memory_order_relaxed);
  gLogGate.logLevel.store(static_cast<int32_t>(settings.level), std::memory_order_relaxed);
}

// Groups start switched off. The command line can set the level but switches no group on, so a
// player run logs nothing until a group is enabled or a settings asset is applied.
State& CreateState() {
  // Never destroyed: static destructors and threads still running at exit may log.
  auto* state = new State();
  gLogGate.enabledLogGroups.store(0, std::memory_order_relaxed);
  gLogGate.logLevel.store(static_cast<int32_t>(LogLevel::All), std::memory_order_relaxed);
  state->logger = std::make_shared<LogProviderEngineConsole>();
  state->logRootDirectory = Application::PersistentDataPath().string();
  state->logMessageBuilder.reserve(1024);
  try {
    if (Application::IsEditor()) {
      if (!LoadLogSettingsFromLogSettingsAsset(*state, "PersonalLogSettings"))
        LoadLogSettingsFromLogSettingsAsset(*state, "DefaultLogSettings");
      // Replaces the path that ApplySettings may just have chosen from the asset.
      state->logPath = EditorLogPath().string();
    } else {
      SetLogSettingsFromCommandLine();
      state->logPath = (std::filesystem::path(state->logRootDirectory) / "logfile.log").string();
    }
  } catch (const std::exception& e) {
    // Logging comes up whatever its settings say, but a broken settings asset is worth knowing about.
    EngineLog::Error(std::string("log settings not applied: ") + e.what());
  }
  return *state;
}

State& GetState() {
  // The language runs this initialiser once, and other threads calling meanwhile wait for it to
  // finish.
  static State& state = CreateState();
  return state;
}

// Builds "[group] ", then the lead, then the message. Without arguments, or when format is not
// text, its own text is appended and nothing is substituted.
void FormatMessage(std::string& out, LogGroups group, std::string_view lead, const LogArgument& format,
                   std::span<const LogArgument> paramList) {
  out.clear();
  out += '[';
  AppendLogGroupsText(out, group);
  out += "] ";
  out += lead;
  if (!paramList.empty() && format.IsText()) {
    AppendCompositeFormat(out, format.Text(), paramList);
  } else {
    format.AppendText(out);
  }
}

void HandOff(ILogProvider& logger, LogSeverity severity, std::string_view log) {
  switch (severity) {
    case LogSeverity::Verbose:
      logger.Verbose(log);
      return;
    case LogSeverity::Debug:
      logger.Debug(log);
      return;
    case LogSeverity::Warning:
      logger.Warning(log);
      return;
    case LogSeverity::Error:
      logger.Error(log);
      return;
  }
}

enum class OnFormatError { Propagate, ReportToEngine };

void Write(LogSeverity severity, LogGroups group, std::string_view lead, const LogArgument& format,
           std::span<const LogArgument> paramList, OnFormatError onFormatError) {
  State& state = GetState();
  if (!log_detail::Passes(severity, group)) return;
  // Kept until the lock is released, so the engine's error log is called without holding the
  // mutex.
  std::optional<std::string> failure;
  {
    StateLock lock(state);
    std::string nestedBuffer;
    // A nested message must not touch the shared buffer: the outer provider call may still be
    // reading its view of it.
    std::string& text = lock.Nested() ? nestedBuffer : state.logMessageBuilder;
    try {
      FormatMessage(text, group, lead, format, paramList);
      const std::shared_ptr<ILogProvider> logger = state.logger;  // survives a nested SetLogProvider
      HandOff(*logger, severity, text);
    } catch (const LogFormatError& e) {
      if (onFormatError == OnFormatError::Propagate) throw;
      failure = e.what();
    }
  }
  if (failure) EngineLog::Error(*failure);
}

void WriteAssertion(LogGroups group, const LogArgument& format, std::span<const LogArgument> paramList) {
  Write(LogSeverity::Error, group, "Assertion failed: ", format, paramList, OnFormatError::ReportToEngine);
}

}  // namespace

std::optional<std::string> Log::LogPath() {
  State& state = GetState();
  StateLock lock(state);
  return state.logPath;
}

LogLevel Log::LogLevel() {
  // Called for its effect: the level read is then the one set-up left.
  GetState();
  return Keelson::LogLevel{gLogGate.logLevel.load(std::memory_order_relaxed)};
}

void Log::SetLogLevel(Keelson::LogLevel level) {
  GetState();
  gLogGate.logLevel.store(static_cast<int32_t>(level), std::memory_order_relaxed);
}

bool Log::LoadLogSettingsFromLogSettingsAsset(const LogSettings* logSettings) {
  return ApplySettings(GetState(), logSettings);
}

void Log::SetLogProvider(std::shared_ptr<ILogProvider> logProvider) {
  if constexpr (!LoggingCompiledIn) return;
  if (!logProvider) return;
  State& state = GetState();
  StateLock lock(state);
  // Closing and replacing under one lock means no other thread's message can reach the old
  // provider between the two steps.
  state.logger->CloseLog();
  state.logger = std::move(logProvider);
}

void Log::EnableLogGroup(LogGroups group) {
  if constexpr (!LoggingCompiledIn) return;
  GetState();
  gLogGate.enabledLogGroups.fetch_or(static_cast<int32_t>(group), std::memory_order_relaxed);
}

void Log::DisableLogGroup(LogGroups group) {
  if constexpr (!LoggingCompiledIn) return;
  GetState();
  // Clears only the given bits in one atomic step: enabled 6 with group 2 gives 6 & ~2 = 4.
  gLogGate.enabledLogGroups.fetch_and(~static_cast<int32_t>(group), std::memory_order_relaxed);
}

void Log::EnableAllLogGroups() {
  if constexpr (!LoggingCompiledIn) return;
  GetState();
  gLogGate.enabledLogGroups.store(static_cast<int32_t>(AllLogGroups), std::memory_order_relaxed);
}

void Log::WriteText(LogSeverity severity, LogGroups group, std::string_view message) {
  Write(severity, group, {}, message, {}, OnFormatError::Propagate);
}

void Log::WriteFormatted(LogSeverity severity, LogGroups group, const LogArgument& format,
                         std::span<const LogArgument> paramList) {
  Write(severity, group, {}, format, paramList, OnFormatError::ReportToEngine);
}

void Log::Assert(bool exprTrue, LogGroups group, const LogArgument& format,
                 std::span<const LogArgument> paramList) {
  // A failed assertion still goes through the tests in Write, so one in a disabled group is
  // dropped.
  if constexpr (LoggingCompiledIn)
    if (!exprTrue) WriteAssertion(group, format, paramList);
}

void Log::AssertDev(bool exprTrue, LogGroups group, const LogArgument& format,
                    std::span<const LogArgument> paramList) {
  if constexpr (DevAssertsCompiledIn)
    if (!exprTrue) WriteAssertion(group, format, paramList);
}

void Log::Shutdown() {
  if constexpr (!LoggingCompiledIn) return;
  State& state = GetState();
  // Waits for a message being handed over on another thread before closing the provider.
  StateLock lock(state);
  if (state.logger) state.logger->CloseLog();
}

}  // namespace Keelson
