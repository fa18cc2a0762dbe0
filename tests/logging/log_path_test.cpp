/*
 * Checks how log file paths are decided. NextLogPath gets the settings, a root folder, the path in
 * use, whether a file provider is installed and a broken-down time, so no expectation depends on
 * the real clock. One test runs it over a table, another feeds its result back in as the current
 * path. EditorLogPath reads the environment instead, so its test swaps variables through
 * ScopedEnv, which puts the old values back at the end of each block.
 */
#include "logging/log_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Keelson {
namespace {

// std::tm counts years from 1900 and months from 0: March 2024 is stored as tm_year 124 and tm_mon
// 2. Fields not set here stay zero.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

LogSettings ToFile(bool logToFile, std::string dir) {
  LogSettings settings;
  settings.LogToFile = logToFile;
  settings.LogFileDir = std::move(dir);
  return settings;
}

TEST(LogPath, Decisions) {
  const std::tm first = LocalTime(2024, 3, 5, 7, 8, 9);
  const std::string root = "/data/keelson";
  // An empty current means no path so far; an empty next means that no path is expected. A current
  // file is kept only if a file is wanted, a provider is installed and the folder text matches:
  // "logs/" differs from "logs", so it gets a new name in the same directory.
  const struct {
    const char* name;
    LogSettings settings;
    std::optional<std::string> current;
    bool fileProviderInstalled;
    std::optional<std::string> next;
  } cases[] = {
      {"a first file", ToFile(true, "logs"), std::nullopt, false,
       "/data/keelson/logs/2024-03-05-07-08-09.log"},
      {"the same folder with a file provider keeps its file", ToFile(true, "logs"),
       "/data/keelson/logs/2024-01-01-00-00-00.log", true, "/data/keelson/logs/2024-01-01-00-00-00.log"},
      {"the same folder without a file provider gets a new file", ToFile(true, "logs"),
       "/data/keelson/logs/2024-01-01-00-00-00.log", false, "/data/keelson/logs/2024-03-05-07-08-09.log"},
      {"another folder gets a new file", ToFile(true, "other"), "/data/keelson/logs/2024-01-01-00-00-00.log",
       true, "/data/keelson/other/2024-03-05-07-08-09.log"},
      {"a nested folder is another folder", ToFile(true, "logs/deep"),
       "/data/keelson/logs/2024-01-01-00-00-00.log", true, "/data/keelson/logs/deep/2024-03-05-07-08-09.log"},
      {"no current path gets a new file", ToFile(true, "logs"), std::nullopt, true,
       "/data/keelson/logs/2024-03-05-07-08-09.log"},
      {"an absolute folder replaces the root", ToFile(true, "/var/log/game"), std::nullopt, false,
       "/var/log/game/2024-03-05-07-08-09.log"},
      {"the folders are compared as text", ToFile(true, "logs/"),
       "/data/keelson/logs/2024-01-01-00-00-00.log", true, "/data/keelson/logs/2024-03-05-07-08-09.log"},
      {"no file wanted, with a file provider: no path", ToFile(false, "logs"), "/data/keelson/logfile.log",
       true, std::nullopt},
      {"no file wanted, without a file provider: unchanged", ToFile(false, "logs"),
       "/data/keelson/logfile.log", false, "/data/keelson/logfile.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextLogPath(c.settings, root, c.current, c.fileProviderInstalled, first), c.next) << c.name;
  }
}

TEST(LogPath, AssetAppliedTwiceInOneSecond) {
  const std::tm now = LocalTime(2030, 12, 31, 23, 59, 58);
  const std::tm later = LocalTime(2030, 12, 31, 23, 59, 59);
  const auto settings = ToFile(true, "debug-logs-editor");
  // This result is the current path for the calls below, as when the same settings are applied
  // again.
  const auto once = NextLogPath(settings, "/root", std::nullopt, false, now);
  ASSERT_EQ(once, "/root/debug-logs-editor/2030-12-31-23-59-58.log");
  // A file provider now writes there: applying the asset again keeps that file, even a second later.
  EXPECT_EQ(NextLogPath(settings, "/root", once, true, now), once);
  EXPECT_EQ(NextLogPath(settings, "/root", once, true, later), once);
  // Without one the path is decided afresh each time.
  EXPECT_EQ(NextLogPath(settings, "/root", once, false, later),
            "/root/debug-logs-editor/2030-12-31-23-59-59.log");
}

// Sets a variable, or unsets it when value is null, for the lifetime of the object. The
// environment belongs to the whole process, so a leftover value would reach later tests.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : _name(name) {
    // Copied into a string because the setenv or unsetenv below may invalidate the pointer from
    // getenv. An empty _old records that the variable was not set, which the destructor restores
    // by unsetting it.
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (_old)
      setenv(_name, _old->c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* _name;
  std::optional<std::string> _old;
};

TEST(LogPath, EditorLogFile) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    ScopedEnv home("HOME", "/home/sailor");
    EXPECT_EQ(EditorLogPath(), "/xdg/data/keelson/Editor.log");
  }
  {
    // A relative XDG_DATA_HOME counts as not set, so the path falls back to .local/share under
    // HOME.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    ScopedEnv home("HOME", "/home/sailor");
    EXPECT_EQ(EditorLogPath(), "/home/sailor/.local/share/keelson/Editor.log");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_THROW(EditorLogPath(), std::runtime_error);
  }
}

}  // namespace
}  // namespace Keelson
