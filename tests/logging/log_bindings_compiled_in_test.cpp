// Log from script in a build that logs: messages reach the installed provider exactly as from C++.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "log_script_fixture.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using testing::LogFromScript;
using Lines = std::vector<std::string>;

// One script and the calls it should add to the recorder. Steps run in order against one
// process-wide Log, so each starts from the groups and level the earlier ones left.
struct Step {
  std::string script;
  Lines handedOn;  // what the provider received from this step
};

TEST_F(LogFromScript, MessagesFromScriptReachTheProvider) {
  // The first step expects silence because group 8 is still off; the second turns it on for those
  // that follow. 8 | 256 stays silent while only 8 is on, since each group in the mask must be
  // enabled. Group 0 needs no enabling. Moving a step can therefore change what later ones hand
  // on.
  const Step steps[] = {
      {"Log.Warning(8, 'group off')", {}},
      {"Log.EnableLogGroup(8); Log.Verbose(8, 'plain {0}')", {"VERBOSE [Network] plain {0}"}},
      {"Log.Debug(8, '{0}+{1}={2}', [1, 2, 3])", {"DEBUG [Network] 1+2=3"}},
      // Integral numbers and BigInts take integer specifiers; other values format as their text.
      {"Log.Warning(8, '{0:D3}|{1}|{2}|{3}|{4}', [7, 1.5, true, null, 'text'])",
       {"WARN [Network] 007|1.5|True||text"}},
      {"Log.Error(8, '{0:X}', [255n])", {"ERROR [Network] FF"}},
      // A BigInt past the signed range is unsigned; past both, its text.
      {"Log.Error(8, '{0}|{1:X}|{2}|{3}', [-5n, 2n ** 64n - 1n, 2n ** 64n, -(2n ** 63n) - 1n])",
       {"ERROR [Network] -5|FFFFFFFFFFFFFFFF|18446744073709551616|-9223372036854775809"}},
      {"Log.Error(8, '{0}', [{ toString() { return 'object'; } }])", {"ERROR [Network] object"}},
      {"Log.Error(8, 'braces {{}} {0}', [])", {"ERROR [Network] braces {{}} {0}"}},
      {"Log.Error(8, 'braces {0}', null)", {"ERROR [Network] braces {0}"}},
      {"Log.Error(8, 42, [1])", {"ERROR [Network] 42"}},
      {"Log.Warning(8 | 256, 'UI is off')", {}},
      {"Log.Warning(0, 'group zero')", {"WARN [0] group zero"}},
      {"Log.Warning(8, '{5}', [1])", {}},  // a format failure goes to the engine log instead
      {"Log.Assert(true, 8, 'holds', null); Log.Assert(false, 8, 'failed {0}', [1])",
       {"ERROR [Network] Assertion failed: failed 1"}},
      {"Log.AssertDev(false, 8, 'dev', null)", {"ERROR [Network] Assertion failed: dev"}},
      {"Log.DisableLogGroup(8); Log.Error(8, 'off again')", {}},
      {"Log.EnableAllLogGroups(); Log.Error(1024 | 1, 'both')", {"ERROR [Engine, Animation] both"}},
      {"Log.LogLevel = 3; Log.Warning(8, 'w'); Log.Error(8, 'e')", {"ERROR [Network] e"}},
  };
  // The recorder keeps calls from earlier steps, so this marks where the current step's calls
  // begin.
  size_t seen = 0;
  for (const Step& step : steps) {
    Eval(step.script);
    // Held in a local so that both iterators below come from the same vector.
    const Lines calls = _recorder->Calls();
    EXPECT_EQ(Lines(calls.begin() + seen, calls.end()), step.handedOn) << step.script;
    seen = calls.size();
  }
  // The one error comes from the '{5}' step, which passes a single argument. A second would mean
  // another step had failed to format.
  const auto errors = log.OfType(keelson::engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
}

TEST_F(LogFromScript, ScriptsInstallAndCloseProviders) {
  // Replacing a provider closes the old one, so the fixture's recorder gets CLOSE while the
  // script's own recorder takes over.
  Eval("Log.SetLogProvider(native.TEST.Providers.Recorder())");
  EXPECT_EQ(_recorder->Calls(), Lines{"CLOSE"}) << "the outgoing provider is closed";
  // Passing null leaves the current provider installed and open: the error still arrives, and
  // CLOSE comes only with Shutdown.
  Eval("Log.SetLogProvider(null); Log.Error(0, 'still here'); Log.Shutdown()");
  EXPECT_EQ(testing::ScriptProviders::recorder->Calls(), (Lines{"ERROR [0] still here", "CLOSE"}));
  // Still a single CLOSE: the later Shutdown does not reach a provider that was already replaced.
  EXPECT_EQ(_recorder->Calls(), Lines{"CLOSE"});
}

TEST_F(LogFromScript, AFileProviderWritesWhatScriptsLog) {
  keelson::testing::TempDir temp;
  // The test never creates the logs directory, so the provider has to.
  const std::filesystem::path file = temp / "logs/script.log";
  // The path is pasted into a single-quoted script string, so it must hold no quote or backslash.
  // file.Verbose calls the provider directly, past the group and level tests, so the text carries
  // its own "[0]".
  Eval("const file = native.TEST.Providers.File('" + file.string() + R"(');
    Log.SetLogProvider(file);
    Log.EnableAllLogGroups();
    Log.Warning(8, 'from script');
    Log.Error(2, '{0} and {1}', ['a', 'b']);
    file.Verbose('[0] direct');
    Log.Shutdown();
    Log.Warning(8, 'after the close');
  )");
  // Read only after Shutdown has closed the provider, when its lines must be in the file.
  std::ifstream in(file);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string prefix = R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d (\d\d|--) )";
  const char* expected[] = {"WARN \\[Network\\] from script$", "ERROR \\[Gameplay\\] a and b$",
                            "VERBOSE \\[0\\] direct$"};
  // Three lines, not four: the warning logged after Shutdown must not appear. ASSERT also keeps
  // the loop below within the expected array.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_search(lines[i], std::regex(prefix + expected[i]))) << lines[i];
}

}  // namespace
}  // namespace Keelson
