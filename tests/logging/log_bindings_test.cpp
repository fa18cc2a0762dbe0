// What scripts can do with logging in every build, the shipping build included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_script_fixture.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using testing::LogFromScript;

// A script that should fail, with the text ErrorOf should return for it.
struct Call {
  std::string script;
  std::string result;  // or, for a failure, the error text
};

TEST_F(LogFromScript, LevelPathAndSettingsWorkInEveryBuild) {
  // 7 is outside the named levels 0 to 3, and is stored and read back unchanged.
  EXPECT_EQ(Eval("Log.LogLevel = 7; Log.LogLevel"), "7");
  EXPECT_EQ(static_cast<int>(Log::LogLevel()), 7);
  // An empty path in C++ must read as null in script.
  EXPECT_EQ(Eval("Log.LogPath"), Log::LogPath().value_or("null"));

  // The global s is used again by a later Eval, so scripts of one test share their global scope.
  // The join lists the defaults of a new settings object: no groups, level 0, no file, and the
  // default directory.
  EXPECT_EQ(Eval("var s = new native.Keelson.LogSettings(); [s.LogGroups, s.LogLevel, s.LogToFile, "
                 "s.LogFileDir].join()"),
            "0,0,false,debug-logs-editor");
  EXPECT_EQ(Eval("Log.LoadLogSettingsFromLogSettingsAsset(null)"), "false");
  EXPECT_EQ(static_cast<int>(Log::LogLevel()), 7) << "a null asset changes nothing";

  keelson::testing::TempDir temp;
  // Level 3 is ErrorsOnly, so the checks below can tell the loaded level from the 7 set earlier.
  EXPECT_EQ(Eval("s.LogGroups = 8 | 256; s.LogLevel = 3; s.LogToFile = true; s.LogFileDir = '" +
                 temp.Path().string() + "'; Log.LoadLogSettingsFromLogSettingsAsset(s)"),
            "true");
  EXPECT_EQ(Log::LogLevel(), LogLevel::ErrorsOnly);
  // The empty fallback makes a missing path fail the checks below instead of reading an empty
  // optional.
  const std::string path = Log::LogPath().value_or("");
  // rfind with position 0 can match only at the start, so this asks whether the path begins with
  // the configured directory.
  EXPECT_EQ(path.rfind(temp.Path().string() + "/", 0), 0u) << path;
  EXPECT_TRUE(path.ends_with(".log")) << path;
  EXPECT_EQ(Eval("Log.LogPath"), path);
}

TEST_F(LogFromScript, ArgumentsAreCheckedInEveryBuild) {
  // Two kinds of failure are told apart. A call that fits no accepted signature gives a plain
  // Error naming the operation, as Log.Error does with 5 for its array. A value refused during
  // conversion gives a TypeError saying what was expected, as Log.Assert does with the same 5. An
  // object with all the right methods is still refused as a provider, because a host object is
  // required.
  const std::vector<Call> calls = {
      {"Log.Warning(8)", "Error: invalid arguments to Warning"},
      {"Log.Warning(8, 42)", "Error: invalid arguments to Warning"},
      {"Log.Error(8, '{0}', 5)", "Error: invalid arguments to Error"},
      {"Log.Debug('8', 'x')", "Error: invalid arguments to Debug"},
      {"Log.Verbose(8, 'x', [], 1)", "Error: invalid arguments to Verbose"},
      {"Log.Assert(false, 8, 'x', 5)", "TypeError: Assert: expected an array, got a number"},
      {"Log.Error(8, '{0}', [Symbol('s')])", "TypeError: can't convert symbol to string"},
      {"Log.SetLogProvider({ Verbose() {}, Debug() {}, Warning() {}, Error() {}, CloseLog() {}, "
       "GetProvider() {} })",
       "TypeError: SetLogProvider: expected a Keelson.ILogProvider host object"},
      {"Log.LoadLogSettingsFromLogSettingsAsset({})",
       "TypeError: LoadLogSettingsFromLogSettingsAsset: expected a Keelson.LogSettings host object"},
      {"new Log()", "Error: invalid arguments to Keelson.Log constructor"},
      {"new native.Keelson.ILogProvider()", "Error: invalid arguments to Keelson.ILogProvider constructor"},
  };
  for (const Call& c : calls) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
  // Rejected calls must leave no trace in the provider.
  EXPECT_TRUE(_recorder->Calls().empty());
}

TEST_F(LogFromScript, ScriptsCallTheMembersOfAProviderTheyAreGiven) {
  EXPECT_EQ(Eval(R"(
    const r = native.TEST.Providers.Recorder();
    r.Verbose('v'); r.Debug('d'); r.Warning('w'); r.Error('e'); r.CloseLog();
    [r.GetProvider('Keelson.ILogProvider') === r, r.GetProvider('Keelson.LogSettings')].join()
  )"),
            "true,");
  EXPECT_EQ(testing::ScriptProviders::recorder->Calls(),
            (std::vector<std::string>{"VERBOSE v", "DEBUG d", "WARN w", "ERROR e", "CLOSE"}));
  const std::string error = ErrorOf("r.GetProvider(null)");
  EXPECT_EQ(error, "Error: native exception: GetProvider: no type given");
}

TEST_F(LogFromScript, LogCleanupIsConstructible) {
  EXPECT_EQ(Eval("String(new native.Keelson.LogCleanup())"), "[object Keelson.LogCleanup]");
}

}  // namespace
}  // namespace Keelson
