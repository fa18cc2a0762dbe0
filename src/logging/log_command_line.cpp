/*
 * Turns the argument list into a starting level and a flag for switching every group off.
 */
#include "logging/log_command_line.h"

#include <algorithm>
#include <string_view>

#include "logging/log_text_internal.h"

namespace Keelson {

LogCommandLineSettings ReadLogLevelSwitch(const std::vector<std::string>& args) {
  LogCommandLineSettings settings;
  const auto at = std::find(args.begin(), args.end(), "-loglevel");
  const std::string_view value = at != args.end() && at + 1 != args.end() ? std::string_view(*(at + 1)) : "";
  // Tested before ParseLogLevel; level keeps its default All, and the flag alone silences the log.
  if (detail::EqualsIgnoringCase(value, "None")) {
    settings.disableAllGroups = true;
  } else if (const auto level = ParseLogLevel(value)) {
    settings.level = *level;
  }
  return settings;
}

}  // namespace Keelson
