// Log's set-up runs once per process, on first use: each case runs it in a fresh probe process with its
// own command line, environment and built-in resources.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace Keelson {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

#if defined(KEELSON_LOGGING_ENABLED)
// Follows the same macro as the switch above, so that Passed can expect an empty list when the
// macro is not defined.
constexpr bool LoggingCompiledIn = true;
#else
constexpr bool LoggingCompiledIn = false;
#endif

// Each case works in its own temporary home: Resource plants settings files there, Run starts the
// probe on it and parses the JSON report, and Persistent names the paths the report should hold.
// Resource calls must come before Run, because the probe has exited by the time Run returns.
class LogSetup : public ::testing::Test {
 protected:
  // std::ofstream does not create directories, so without this Resource would write nothing.
  void SetUp() override { std::filesystem::create_directories(_home.Path() / "data" / "Resources"); }

  void Resource(const std::string& name, const std::string& text) {
    std::ofstream(_home.Path() / "data" / "Resources" / (name + ".json")) << text;
  }
  // Must agree with the XDG_DATA_HOME that Run hands to the probe.
  std::string Persistent(const std::string& name) const {
    return (_home.Path() / "xdg" / "keelson" / name).string();
  }

  // Runs the probe with `words` after its name and returns its report.
  json Run(Strings words) {
    Strings args{LOG_SETUP_PROBE, "--data", (_home.Path() / "data").string()};
    args.insert(args.end(), words.begin(), words.end());
    // This list is the child's entire environment, so nothing set for the test runner can reach
    // the probe.
    const Strings env{"XDG_DATA_HOME=" + (_home.Path() / "xdg").string(), "HOME=" + _home.Path().string()};
    // Both arrays point into the strings of args and env, which must neither change nor go away
    // before the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added: the child first gets the pipe as its standard
    // output, then drops the read end, which only the parent needs.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, LOG_SETUP_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read loop below would wait for an end of
    // file that never comes.
    close(out[1]);
    EXPECT_EQ(spawned, 0) << LOG_SETUP_PROBE;
    std::string text;
    char buffer[4096];
    // The pipe is drained before waitpid: a probe with more output than the pipe holds would block
    // in its write while the parent waited for its exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The probe's raw output goes into the failure text, since parsing it below throws if it is
    // not JSON.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return json::parse(text);
  }

  // Messages expected in the engine log. Levels and paths are checked without this helper, because
  // they must be right whether or not logging is compiled in.
  static Strings Passed(Strings messages) { return LoggingCompiledIn ? messages : Strings{}; }

  keelson::testing::TempDir _home;
};

TEST_F(LogSetup, PlayerBuildDefaults) {
  const auto report = Run({"run"});
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["logPath"], Persistent("logfile.log"));
  // No group is on: only group 0 gets through.
  EXPECT_EQ(report["engineLog"].get<Strings>(), Passed({"Error [0] ungrouped error"}));
}

// The value may be a name in lower case or a number, and an unknown or absent value leaves level
// 0. The switch itself is case-sensitive: -LOGLEVEL is not recognised.
TEST_F(LogSetup, PlayerBuildReadsTheLogLevelSwitch) {
  const struct {
    Strings words;
    int level;
  } cases[] = {
      {{"run", "-loglevel", "errorsonly"}, 3}, {{"run", "-loglevel", "2"}, 2},
      {{"run", "-loglevel", "NONE"}, 0},       {{"run", "-loglevel", "loudest"}, 0},
      {{"run", "-LOGLEVEL", "errorsonly"}, 0}, {{"run", "-loglevel"}, 0},
  };
  for (const auto& c : cases) {
    const auto report = Run(c.words);
    EXPECT_EQ(report["level"], c.level) << c.words.back();
    // The switch sets the level but turns on no group, so the same single message passes in each
    // case; even level 3 lets errors through.
    EXPECT_EQ(report["engineLog"].get<Strings>(), Passed({"Error [0] ungrouped error"})) << c.words.back();
  }
}

TEST_F(LogSetup, PlayerBuildIgnoresTheSettingsAssets) {
  // If this asset were read, the level would be 3 and the gameplay error would appear too.
  Resource("DefaultLogSettings", R"({"LogGroups": -1, "LogLevel": "ErrorsOnly"})");
  const auto report = Run({"run"});
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["engineLog"].get<Strings>(), Passed({"Error [0] ungrouped error"}));
}

TEST_F(LogSetup, EditorWithoutAssets) {
  const auto report = Run({"run", "--editor", "-loglevel", "3"});  // the switch is for player builds
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["logPath"], Persistent("Editor.log"));
  EXPECT_EQ(report["engineLog"].get<Strings>(), Passed({"Error [0] ungrouped error"}));
}

TEST_F(LogSetup, EditorUsesTheDefaultAsset) {
  // -1 has every bit set, so all groups are on and the gameplay error joins the ungrouped one.
  // Level 2 still holds back the engine debug message.
  Resource("DefaultLogSettings", R"({"LogGroups": -1, "LogLevel": "WarningsAndErrors"})");
  const auto report = Run({"run", "--editor"});
  EXPECT_EQ(report["level"], 2);
  EXPECT_EQ(report["engineLog"].get<Strings>(),
            Passed({"Error [Gameplay] gameplay error", "Error [0] ungrouped error"}));
}

TEST_F(LogSetup, EditorPrefersThePersonalAsset) {
  Resource("DefaultLogSettings", R"({"LogGroups": -1, "LogLevel": "ErrorsOnly"})");
  // The personal asset replaces the default instead of being merged with it: it names no level,
  // and the level stays 0 rather than taking ErrorsOnly from the default.
  Resource("PersonalLogSettings", R"({"LogGroups": "Engine", "LogToFile": true, "LogFileDir": "mine"})");
  const auto report = Run({"run", "--editor"});
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["logPath"], Persistent("Editor.log"));  // the editor's own log wins over the asset's
  EXPECT_EQ(report["engineLog"].get<Strings>(),
            Passed({"Error [0] ungrouped error", "Log [Engine] engine debug"}));
}

// A message as the very first use of Log is tested against what the set-up it starts decides.
TEST_F(LogSetup, FirstMessageSeesTheSettings) {
  Resource("DefaultLogSettings", R"({"LogGroups": "Gameplay", "LogLevel": "ErrorsOnly"})");
  EXPECT_EQ(
      Run({"run", "--editor", "--message-first"})["engineLog"].get<Strings>(),
      Passed({"Error [Gameplay] first use", "Error [Gameplay] gameplay error", "Error [0] ungrouped error"}));
  // A player build ignores the asset: every group is off, so the first message is dropped.
  EXPECT_EQ(Run({"run", "--message-first"})["engineLog"].get<Strings>(),
            Passed({"Error [0] ungrouped error"}));
}

TEST_F(LogSetup, BrokenAssetIsReportedAndLoggingStillComesUp) {
  Resource("PersonalLogSettings", R"({"LogLevel": "Chatty"})");
  // The default asset is no fallback for a broken personal one. Had it been applied, all groups
  // would be on and the gameplay error would follow the report.
  Resource("DefaultLogSettings", R"({"LogGroups": -1})");
  const auto report = Run({"run", "--editor"});
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["logPath"], nullptr);  // the failure stopped the set-up before the editor's path
  const auto engineLog = report["engineLog"].get<Strings>();
  // The failure report is expected even with logging compiled out, so it is checked apart from
  // Passed. The assertion also guards engineLog[0] and begin() + 1 below.
  ASSERT_FALSE(engineLog.empty());
  EXPECT_NE(engineLog[0].find("PersonalLogSettings.json"), std::string::npos) << engineLog[0];
  EXPECT_NE(engineLog[0].find("\"Chatty\""), std::string::npos) << engineLog[0];
  EXPECT_EQ(Strings(engineLog.begin() + 1, engineLog.end()), Passed({"Error [0] ungrouped error"}));
}

}  // namespace
}  // namespace Keelson
