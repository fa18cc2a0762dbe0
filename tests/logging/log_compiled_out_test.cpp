// The shipping build: the level operations stay callable (scripts call them) and do nothing, while the
// set-up, LogPath, LogLevel and the settings assets still work.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "log_fixture.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using LogCompiledOut = testing::LogTest;

TEST_F(LogCompiledOut, OperationsDoNothing) {
  keelson::testing::LogCapture engineLog;
  Log::EnableAllLogGroups();
  Log::Error(LogGroups{0}, "group 0 would always pass");
  Log::Error(LogGroups{0}, "{0}", "formatted");
  Log::Warning(LogGroups{0}, "{5}", 1);  // not even a format failure
  Log::Assert(false, LogGroups{0}, "assert");
  Log::Shutdown();
  EXPECT_TRUE(engineLog.Messages().empty());
  EXPECT_TRUE(_recorder->Calls().empty());  // SetLogProvider did not install it, nor close it
}

TEST_F(LogCompiledOut, AssertDevOnlyInStagingBuilds) {
  keelson::testing::LogCapture engineLog;
  Log::AssertDev(false, LogGroups{0}, "dev {0}", 1);
#if defined(KEELSON_STAGING)
  // The default provider is the only one: SetLogProvider is compiled out.
  EXPECT_EQ(engineLog.Texts(keelson::engine::LogType::Error),
            std::vector<std::string>{"[0] Assertion failed: dev 1"});
#else
  EXPECT_TRUE(engineLog.Messages().empty());
#endif
}

TEST_F(LogCompiledOut, LevelAndSettingsStillWork) {
  keelson::testing::TempDir dir;
  Log::SetLogLevel(LogLevel::ErrorsOnly);
  EXPECT_EQ(Log::LogLevel(), LogLevel::ErrorsOnly);
  LogSettings settings;
  settings.LogLevel = LogLevel::WarningsAndErrors;
  settings.LogToFile = true;
  settings.LogFileDir = (dir / "logs").string();
  EXPECT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&settings));
  EXPECT_EQ(Log::LogLevel(), LogLevel::WarningsAndErrors);
  ASSERT_TRUE(Log::LogPath());
  EXPECT_TRUE(std::regex_match(*Log::LogPath(), std::regex(".*/logs/\\d{4}(-\\d\\d){5}\\.log")));
}

}  // namespace
}  // namespace Keelson
