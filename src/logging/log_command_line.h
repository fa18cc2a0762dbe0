#pragma once
// The "-loglevel" switch of a player build.
#include <string>
#include <vector>

#include "logging/log_level.h"

namespace Keelson {

struct LogCommandLineSettings {
  LogLevel level = LogLevel::All;
  bool disableAllGroups = false;  // "-loglevel None"
};

// The value is the argument after the first one exactly equal to "-loglevel" (empty when absent or
// last). "None" in any case switches every group off; a level name in any case or a decimal number
// sets the level; anything else leaves All.
LogCommandLineSettings ReadLogLevelSwitch(const std::vector<std::string>& args);

}  // namespace Keelson
