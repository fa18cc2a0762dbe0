/*
 * Checks the filter that decides which severities a level lets through, and the parser that turns
 * text into a level. Neither limits levels to the named 0 to 3, so the filter must give a defined
 * answer for any number.
 */
#include "logging/log_level.h"

#include <gtest/gtest.h>

#include <optional>

namespace Keelson {
namespace {

TEST(LogLevel, PassTests) {
  // The -1 row shows the tests are not a plain threshold: Verbose needs exactly 0, so -1 blocks it
  // although it is lower.
  const struct {
    int32_t level;
    bool verbose, debug, warning, error;
  } cases[] = {
      {0, true, true, true, true},     // All
      {1, false, true, true, true},    // DebugWarningsAndErrors
      {2, false, false, true, true},   // WarningsAndErrors
      {3, false, false, false, true},  // ErrorsOnly
      {7, false, false, true, true},   // outside the members: Warning is "not 3", Error always
      {-1, false, false, true, true}, {4, false, false, true, true},
  };
  for (const auto& c : cases) {
    const LogLevel level{c.level};
    EXPECT_EQ(LogLevelPasses(level, LogSeverity::Verbose), c.verbose) << c.level;
    EXPECT_EQ(LogLevelPasses(level, LogSeverity::Debug), c.debug) << c.level;
    EXPECT_EQ(LogLevelPasses(level, LogSeverity::Warning), c.warning) << c.level;
    EXPECT_EQ(LogLevelPasses(level, LogSeverity::Error), c.error) << c.level;
  }
}

TEST(LogLevel, Parse) {
  // Names match in any case, numbers must fill the whole text, and 2147483648 is one past the
  // int32_t range. "None" is no level here; ReadLogLevelSwitch accepts it separately.
  const struct {
    const char* text;
    std::optional<int32_t> level;
  } cases[] = {
      {"All", 0},
      {"errorsonly", 3},
      {"ERRORSONLY", 3},
      {"debugWarningsAndErrors", 1},
      {"WarningsAndErrors", 2},
      {"2", 2},
      {"7", 7},  // any number, no range test
      {"-1", -1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"None", std::nullopt},
      {"Errors", std::nullopt},
      {"2x", std::nullopt},
      {" 2", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseLogLevel(c.text);
    // ASSERT ends the test on a mismatch, so *c.level below is never read from an empty optional.
    ASSERT_EQ(parsed.has_value(), c.level.has_value()) << "\"" << c.text << "\"";
    if (parsed) {
      EXPECT_EQ(static_cast<int32_t>(*parsed), *c.level) << c.text;
    }
  }
}

}  // namespace
}  // namespace Keelson
