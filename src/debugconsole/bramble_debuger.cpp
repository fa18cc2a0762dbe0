/*
 * Forwards each script call to Console behind one process-wide flag. The flag is tested before
 * Console is touched, so a log call made while it is off does not even create the console. Calls
 * made while off are dropped, not kept for later: a command registered then is still unknown after
 * the flag is switched on.
 */
#include "debugconsole/bramble_debuger.h"

#include <atomic>

namespace Bramble::Debuger {

namespace {
std::atomic<bool> gEnableLog{true};
}

bool BrambleDebuger::EnableLog() { return gEnableLog; }

void BrambleDebuger::SetEnableLog(bool enable) {
  // Closing must come before the flag falls, because Console::SetIsOpen returns at once while
  // EnableLog is false and the console would stay open.
  if (!enable) Console::SetIsOpen(false);
  gEnableLog = enable;
}

void BrambleDebuger::Log(const std::optional<std::string>& message) {
  if (gEnableLog) Console::Log(message, std::string());
}
void BrambleDebuger::Log(const std::optional<std::string>& message, const std::string& customType) {
  if (gEnableLog) Console::Log(message, customType);
}
void BrambleDebuger::LogWarning(const std::optional<std::string>& message) {
  if (gEnableLog) Console::LogWarning(message, std::string());
}
void BrambleDebuger::LogWarning(const std::optional<std::string>& message, const std::string& customType) {
  if (gEnableLog) Console::LogWarning(message, customType);
}
void BrambleDebuger::LogError(const std::optional<std::string>& message) {
  if (gEnableLog) Console::LogError(message, std::string());
}
void BrambleDebuger::LogError(const std::optional<std::string>& message, const std::string& customType) {
  if (gEnableLog) Console::LogError(message, customType);
}
void BrambleDebuger::RegisterCommand(const std::string& commandString, Console::Command callback,
                                     const std::string& CMD_Discribes) {
  if (gEnableLog) Console::RegisterCommand(commandString, std::move(callback), CMD_Discribes);
}
void BrambleDebuger::UnRegisterCommand(const std::string& commandString) {
  if (gEnableLog) Console::UnRegisterCommand(commandString);
}
void BrambleDebuger::RegisterButton(const std::string& btnName, const std::string& cmd) {
  if (gEnableLog) Console::RegisterButton(btnName, cmd);
}
void BrambleDebuger::UnRegisterButton(const std::string& btnName) {
  if (gEnableLog) Console::UnRegisterButton(btnName);
}
void BrambleDebuger::ProcessCmd(const std::string& cmd) {
  if (!gEnableLog) return;
  // Instance is null after the console was destroyed, or on another thread before it exists; the
  // line is then dropped.
  if (Console* console = Console::Instance()) console->ProcessCmd(cmd);
}

}  // namespace Bramble::Debuger
