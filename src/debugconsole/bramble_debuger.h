#pragma once
// The scripts' front door to the console. While EnableLog is false every operation does nothing;
// switching it off closes the console first.
#include <optional>
#include <string>

#include "debugconsole/console.h"

namespace Bramble::Debuger {

class BrambleDebuger {
 public:
  static bool EnableLog();
  static void SetEnableLog(bool enable);

  static void Log(const std::optional<std::string>& message);
  static void Log(const std::optional<std::string>& message, const std::string& customType);
  static void LogWarning(const std::optional<std::string>& message);
  static void LogWarning(const std::optional<std::string>& message, const std::string& customType);
  static void LogError(const std::optional<std::string>& message);
  static void LogError(const std::optional<std::string>& message, const std::string& customType);
  static void RegisterCommand(const std::string& commandString, Console::Command callback,
                              const std::string& CMD_Discribes);
  static void UnRegisterCommand(const std::string& commandString);
  static void RegisterButton(const std::string& btnName, const std::string& cmd);
  static void UnRegisterButton(const std::string& btnName);
  static void ProcessCmd(const std::string& cmd);
};

}  // namespace Bramble::Debuger
