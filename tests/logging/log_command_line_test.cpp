/*
 * Feeds whole argument lists, program name included, to ReadLogLevelSwitch and checks the level
 * and the disable-all flag it returns. An absent switch and an unreadable value give the same
 * result: level All with groups untouched.
 */
#include "logging/log_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Keelson {
namespace {

TEST(LogCommandLine, LogLevelSwitch) {
  // "none" in any case is no level: it leaves the level at All and silences through the groups
  // instead. With two switches, 1 then 3, the result is 1. In the last case the second "-loglevel"
  // is consumed as the value, fails to parse, and the 3 after it is never considered.
  const struct {
    std::vector<std::string> args;
    LogLevel level;
    bool disableAllGroups;
  } cases[] = {
      {{"keelson"}, LogLevel::All, false},
      {{"keelson", "run", "-loglevel", "errorsonly"}, LogLevel::ErrorsOnly, false},
      {{"keelson", "-loglevel", "2"}, LogLevel::WarningsAndErrors, false},
      {{"keelson", "-loglevel", "7"}, LogLevel{7}, false},
      {{"keelson", "-loglevel", "NONE"}, LogLevel::All, true},
      {{"keelson", "-loglevel", "None"}, LogLevel::All, true},
      {{"keelson", "-loglevel", "loud"}, LogLevel::All, false},
      {{"keelson", "-loglevel"}, LogLevel::All, false},                // last argument: empty value
      {{"keelson", "-LOGLEVEL", "errorsonly"}, LogLevel::All, false},  // the switch is case-sensitive
      {{"keelson", "--loglevel", "3"}, LogLevel::All, false},
      {{"keelson", "-loglevel=3"}, LogLevel::All, false},  // a whole argument only
      {{"keelson", "-loglevel", "1", "-loglevel", "3"},
       LogLevel::DebugWarningsAndErrors,
       false},                                                             // first wins
      {{"keelson", "-loglevel", "-loglevel", "3"}, LogLevel::All, false},  // the value is "-loglevel"
  };
  for (const auto& c : cases) {
    // Joined only to identify the case in a failure message.
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const auto settings = ReadLogLevelSwitch(c.args);
    EXPECT_EQ(settings.level, c.level) << line;
    EXPECT_EQ(settings.disableAllGroups, c.disableAllGroups) << line;
  }
}

}  // namespace
}  // namespace Keelson
