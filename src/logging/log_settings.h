#pragma once
// Logging settings as a data asset. The built-in assets are JSON files in <DataPath>/Resources:
//   {"LogGroups": "Engine, UI", "LogLevel": "ErrorsOnly", "LogToFile": true, "LogFileDir": "logs"}
// LogGroups is the flag-set text or a number, LogLevel a level name in any case or a number; a field
// left out keeps its default.
#include <optional>
#include <string>
#include <string_view>

#include "logging/log_groups.h"
#include "logging/log_level.h"

namespace Keelson {

struct LogSettings {
  Keelson::LogGroups LogGroups{};
  Keelson::LogLevel LogLevel = Keelson::LogLevel::All;
  bool LogToFile = false;
  // Relative to the application's persistent data directory; an absolute path stands alone.
  std::string LogFileDir = "debug-logs-editor";
};

// Throws std::invalid_argument naming `origin` and what is wrong.
LogSettings ParseLogSettings(std::string_view json, std::string_view origin);

// The asset <DataPath>/Resources/<name>.json; nullopt when there is none. Throws when it cannot be read
// or parsed.
std::optional<LogSettings> LoadLogSettingsResource(std::string_view resourceNameNoExtension);

}  // namespace Keelson
