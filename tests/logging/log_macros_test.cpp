// The call-site macros: with KEELSON_LOGGING_ENABLED a call runs with its arguments; without it neither
// the call nor its arguments are evaluated. Built and run in both configurations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "log_fixture.h"

namespace Keelson {
namespace {

#if defined(KEELSON_LOGGING_ENABLED)
// The number of times one counted argument should run in this configuration: 1 when logging is
// compiled in, 0 when not.
constexpr int Evaluated = 1;
#else
constexpr int Evaluated = 0;
#endif
#if defined(KEELSON_LOGGING_ENABLED) || defined(KEELSON_STAGING)
// The dev assert has its own constant because a staging build keeps it even without logging.
constexpr int DevEvaluated = 1;
#else
constexpr int DevEvaluated = 0;
#endif

using LogMacros = testing::LogTest;

TEST_F(LogMacros, ArgumentsAreEvaluatedOnlyWhenCompiledIn) {
  int count = 0;
  // Hands its value through unchanged and counts the evaluation, so it can stand in for any macro
  // argument.
  const auto counted = [&count](auto value) {
    ++count;
    return value;
  };
  // Each call is wrapped so that it runs only in the loop, after the count is reset. The fixture
  // has turned all groups off, yet the early cases still expect an evaluation: once compiled in,
  // arguments are evaluated before Log can test the group. ERROR has two counted arguments, hence
  // 2 or 0.
  const struct {
    const char* name;
    std::function<void()> call;
    int evaluations;
  } cases[] = {
      {"VERBOSE", [&] { KEELSON_LOG_VERBOSE(LogGroups::Engine, counted(std::string("text"))); }, Evaluated},
      {"DEBUG", [&] { KEELSON_LOG_DEBUG(LogGroups::Engine, "{0}", counted(1)); }, Evaluated},
      {"WARNING", [&] { KEELSON_LOG_WARNING(counted(LogGroups::Engine), "text"); }, Evaluated},
      {"ERROR", [&] { KEELSON_LOG_ERROR(LogGroups::Engine, "{0} {1}", counted(1), counted(2)); },
       2 * Evaluated},
      {"ASSERT", [&] { KEELSON_LOG_ASSERT(counted(false), LogGroups::Engine, "text"); }, Evaluated},
      {"ASSERT_DEV", [&] { KEELSON_LOG_ASSERT_DEV(counted(true), LogGroups::Engine, "text"); }, DevEvaluated},
      {"ENABLE_GROUP", [&] { KEELSON_LOG_ENABLE_GROUP(counted(LogGroups::Engine)); }, Evaluated},
      {"DISABLE_GROUP", [&] { KEELSON_LOG_DISABLE_GROUP(counted(LogGroups::Engine)); }, Evaluated},
      {"SET_PROVIDER", [&] { KEELSON_LOG_SET_PROVIDER(counted(_recorder)); }, Evaluated},
  };
  for (const auto& c : cases) {
    // Without this reset the count would carry over from the previous case.
    count = 0;
    c.call();
    EXPECT_EQ(count, c.evaluations) << c.name;
  }
}

TEST_F(LogMacros, CallsRunOnlyWhenCompiledIn) {
  // Needed first, because the fixture leaves Engine off and the error would otherwise be dropped.
  KEELSON_LOG_ENABLE_ALL_GROUPS();
  KEELSON_LOG_ERROR(LogGroups::Engine, "reached");
  KEELSON_LOG_SHUTDOWN();
  const auto calls = _recorder->Calls();
#if defined(KEELSON_LOGGING_ENABLED)
  // CLOSE after the message shows that the shutdown macro ran too.
  EXPECT_EQ(calls, (std::vector<std::string>{"ERROR [Engine] reached", "CLOSE"}));
#else
  EXPECT_TRUE(calls.empty());
#endif
}

}  // namespace
}  // namespace Keelson
