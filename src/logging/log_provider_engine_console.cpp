/*
 * Hands each finished message straight to the engine's log, where verbose and debug lines share
 * one level and can't be told apart by it; a lookup answers with this provider or null.
 */
#include "logging/log_provider_engine_console.h"

#include "platform/engine/engine_log.h"

namespace Keelson {

using keelson::engine::EngineLog;

void LogProviderEngineConsole::Verbose(std::string_view log) { EngineLog::Info(log); }
void LogProviderEngineConsole::Debug(std::string_view log) { EngineLog::Info(log); }
void LogProviderEngineConsole::Warning(std::string_view log) { EngineLog::Warning(log); }
void LogProviderEngineConsole::Error(std::string_view log) { EngineLog::Error(log); }

ILogProvider* LogProviderEngineConsole::GetProvider(const LogProviderType& type) {
  return type.Accepts(*this) ? this : nullptr;
}

}  // namespace Keelson
