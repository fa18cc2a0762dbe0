/*
 * Checks how log settings are read from JSON text and from named assets in a Resources folder.
 * Parsing tests pass text straight to ParseLogSettings and compare the fields, or the error
 * message for bad input. Resource tests point the process-wide Application data path at a
 * directory, load by asset name without the .json ending, and then put the old path back. An
 * absent asset gives an empty optional, while a broken one throws.
 */
#include "logging/log_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/engine/application.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using keelson::engine::Application;

TEST(LogSettings, Defaults) {
  const LogSettings settings;
  EXPECT_EQ(settings.LogGroups, LogGroups{0});
  EXPECT_EQ(settings.LogLevel, LogLevel::All);
  EXPECT_FALSE(settings.LogToFile);
  EXPECT_EQ(settings.LogFileDir, "debug-logs-editor");
}

TEST(LogSettings, ParsesFields) {
  // Fields missing from the JSON keep their defaults. Groups may be a comma-separated list of
  // names or a number taken as bits: 3 is Engine and Gameplay together, and -1 has every bit set,
  // which equals AllLogGroups. Level names ignore case, and a level number without a name, such as
  // 7, is kept as it is.
  const struct {
    const char* json;
    LogGroups groups;
    LogLevel level;
    bool toFile;
    const char* dir;
  } cases[] = {
      {R"({})", LogGroups{0}, LogLevel::All, false, "debug-logs-editor"},
      {R"({"LogGroups": "Engine, UI", "LogLevel": "ErrorsOnly", "LogToFile": true, "LogFileDir": "logs"})",
       LogGroups::Engine | LogGroups::UI, LogLevel::ErrorsOnly, true, "logs"},
      {R"({"LogGroups": 3, "LogLevel": 2})", LogGroups::Engine | LogGroups::Gameplay,
       LogLevel::WarningsAndErrors, false, "debug-logs-editor"},
      {R"({"LogGroups": -1, "LogLevel": "debugwarningsanderrors"})", AllLogGroups,
       LogLevel::DebugWarningsAndErrors, false, "debug-logs-editor"},
      {R"({"LogLevel": 7})", LogGroups{0}, LogLevel{7}, false, "debug-logs-editor"},
      {R"({"LogGroups": "0", "LogFileDir": ""})", LogGroups{0}, LogLevel::All, false, ""},
  };
  for (const auto& c : cases) {
    const auto settings = ParseLogSettings(c.json, "test");
    EXPECT_EQ(settings.LogGroups, c.groups) << c.json;
    EXPECT_EQ(settings.LogLevel, c.level) << c.json;
    EXPECT_EQ(settings.LogToFile, c.toFile) << c.json;
    EXPECT_EQ(settings.LogFileDir, c.dir) << c.json;
  }
}

TEST(LogSettings, RejectsBadInput) {
  // Each says is only a part of the expected message. The value 4294967296 is 2 to the power of
  // 32, one more than the largest unsigned 32-bit number, so it is refused and not cut down to 0.
  const struct {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"LogGroups": "Engine",)", "not valid JSON"},
      {"", "not valid JSON"},
      {R"([1, 2])", "expected a JSON object"},
      {R"({"LogGrups": 1})", "unknown field \"LogGrups\""},
      {R"({"LogGroups": "Engine, Sails"})", "\"Sails\""},
      {R"({"LogGroups": 4294967296})", "LogGroups 4294967296 is not a 32-bit integer"},
      {R"({"LogGroups": 1.5})", "LogGroups 1.5 is not a 32-bit integer"},
      {R"({"LogLevel": "Loud"})", "LogLevel \"Loud\" is neither"},
      {R"({"LogLevel": true})", "LogLevel true is not a 32-bit integer"},
      {R"({"LogToFile": "yes"})", "LogToFile \"yes\" is not true or false"},
      {R"({"LogFileDir": 5})", "LogFileDir 5 is not a string"},
  };
  for (const auto& c : cases) {
    try {
      ParseLogSettings(c.json, "Resources/Broken.json");
      // Reached only when parsing did not throw. An exception of another type is not caught below
      // and fails the test as well.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      // The second argument of ParseLogSettings must appear in the message, so that a user can
      // tell which file to mend.
      EXPECT_NE(message.find("Resources/Broken.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

class LogSettingsResource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before it is replaced, because the data path is shared by the whole process and
    // TearDown has to restore it.
    _previousDataPath = Application::DataPath();
    Application::SetDataPath(_data.Path());
    std::filesystem::create_directories(_data.Path() / "Resources");
  }
  void TearDown() override { Application::SetDataPath(_previousDataPath); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a test loads it. The name includes the ending here.
    std::ofstream(_data.Path() / "Resources" / name) << text;
  }

  keelson::testing::TempDir _data;
  std::filesystem::path _previousDataPath;
};

TEST_F(LogSettingsResource, LoadsFromTheBuiltInResourceFolder) {
  Write("DefaultLogSettings.json", R"({"LogGroups": "Save", "LogToFile": true})");
  const auto settings = LoadLogSettingsResource("DefaultLogSettings");
  // Stops the test here if nothing was loaded, since the lines below dereference the optional.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->LogGroups, LogGroups::Save);
  EXPECT_TRUE(settings->LogToFile);
}

TEST_F(LogSettingsResource, AbsentAssetIsNoError) {
  EXPECT_EQ(LoadLogSettingsResource("PersonalLogSettings"), std::nullopt);
  // A directory that bears the asset's file name counts as absent too, and is not an error.
  std::filesystem::create_directories(_data.Path() / "Resources" / "Folder.json");
  EXPECT_EQ(LoadLogSettingsResource("Folder"), std::nullopt);
}

TEST_F(LogSettingsResource, BrokenAssetNamesItsFile) {
  Write("PersonalLogSettings.json", R"({"LogLevel": "Chatty"})");
  try {
    LoadLogSettingsResource("PersonalLogSettings");
    ADD_FAILURE() << "accepted a broken asset";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("PersonalLogSettings.json"), std::string::npos) << e.what();
  }
}

TEST(LogSettings, ShippedDefaultsParse) {
  const auto previous = Application::DataPath();
  // The loader looks in Resources below the data path, so the data path must be the parent of the
  // resource directory.
  Application::SetDataPath(std::filesystem::path(KEELSON_LOGGING_RESOURCE_DIR).parent_path());
  const auto settings = LoadLogSettingsResource("DefaultLogSettings");
  // Restored before the assertions, because a failing ASSERT_TRUE returns from the test at once
  // and would leave the changed path to later tests.
  Application::SetDataPath(previous);
  ASSERT_TRUE(settings) << "no DefaultLogSettings.json in " << KEELSON_LOGGING_RESOURCE_DIR;
  EXPECT_EQ(settings->LogGroups, AllLogGroups);
  EXPECT_EQ(settings->LogLevel, LogLevel::All);
}

}  // namespace
}  // namespace Keelson
