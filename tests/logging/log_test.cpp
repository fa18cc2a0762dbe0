// Log with its level operations compiled in.
#include "logging/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log_fixture.h"
#include "logging/log_provider_file.h"
#include "logging/log_provider_multiple.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using keelson::engine::LogType;
using Strings = std::vector<std::string>;
using testing::RecordingLogProvider;

using LogTest = testing::LogTest;

// Sends one message per level with a distinct letter, so the recorded calls show which levels let
// their message through, and in which order.
void AllFour(LogGroups group) {
  Log::Verbose(group, "v");
  Log::Debug(group, "d");
  Log::Warning(group, "w");
  Log::Error(group, "e");
}

// Each level admits itself and whatever is more severe. The value 7 matches none of the named
// levels in the table, and still lets warnings and errors through while dropping the other two.
TEST_F(LogTest, Levels) {
  Log::EnableAllLogGroups();
  const struct {
    LogLevel level;
    Strings passed;
  } cases[] = {
      {LogLevel::All, {"VERBOSE [Engine] v", "DEBUG [Engine] d", "WARN [Engine] w", "ERROR [Engine] e"}},
      {LogLevel::DebugWarningsAndErrors, {"DEBUG [Engine] d", "WARN [Engine] w", "ERROR [Engine] e"}},
      {LogLevel::WarningsAndErrors, {"WARN [Engine] w", "ERROR [Engine] e"}},
      {LogLevel::ErrorsOnly, {"ERROR [Engine] e"}},
      {LogLevel{7}, {"WARN [Engine] w", "ERROR [Engine] e"}},
  };
  for (const auto& c : cases) {
    // A fresh recorder per case keeps the calls of earlier levels, and the CLOSE caused by
    // replacing the provider, out of the comparison.
    auto recorder = std::make_shared<RecordingLogProvider>();
    Log::SetLogProvider(recorder);
    Log::SetLogLevel(c.level);
    EXPECT_EQ(Log::LogLevel(), c.level);
    AllFour(LogGroups::Engine);
    EXPECT_EQ(recorder->Calls(), c.passed) << "level " << static_cast<int32_t>(c.level);
  }
}

// A message passes only when all of its group bits are enabled: with Engine alone on, Engine | UI
// is rejected. Group 0 has no bits to miss, so it passes even with everything off. Names come out
// in a fixed order whichever way the flags were combined, and a bit without a name is printed as
// its number, 1 << 30 as 1073741824.
TEST_F(LogTest, Groups) {
  const struct {
    LogGroups enabled;
    LogGroups group;
    Strings passed;
  } cases[] = {
      {LogGroups{0}, LogGroups::Gameplay, {}},
      {LogGroups{0}, LogGroups{0}, {"DEBUG [0] message"}},
      {LogGroups::Engine, LogGroups::Engine | LogGroups::UI, {}},
      {LogGroups::Engine | LogGroups::UI, LogGroups::UI | LogGroups::Engine, {"DEBUG [Engine, UI] message"}},
      {AllLogGroups, LogGroups::RunHistory, {"DEBUG [RunHistory] message"}},
      {AllLogGroups, LogGroups{1 << 30}, {"DEBUG [1073741824] message"}},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<RecordingLogProvider>();
    Log::SetLogProvider(recorder);
    // EnableLogGroup adds to the groups that are already on, so the set is emptied first to leave
    // exactly c.enabled.
    Log::DisableLogGroup(AllLogGroups);
    Log::EnableLogGroup(c.enabled);
    Log::Debug(c.group, "message");
    EXPECT_EQ(recorder->Calls(), c.passed) << static_cast<int32_t>(c.group);
  }
}

// Engine | UI plus Save minus UI leaves Engine and Save, which is just enough for the combined
// message and not for the one to UI.
TEST_F(LogTest, EnableAndDisableCombine) {
  Log::EnableLogGroup(LogGroups::Engine | LogGroups::UI);
  Log::EnableLogGroup(LogGroups::Save);
  Log::DisableLogGroup(LogGroups::UI);
  Log::Error(LogGroups::Engine | LogGroups::Save, "on");
  Log::Error(LogGroups::UI, "off");
  EXPECT_EQ(_recorder->Calls(), Strings{"ERROR [Engine, Save] on"});
}

// Text is parsed as a format only when arguments come with it, so braces in a plain message
// survive as they are. A message that is not text is converted, 42 to "42", and its arguments are
// ignored; a default-constructed one gives an empty text.
TEST_F(LogTest, MessageText) {
  Log::EnableAllLogGroups();
  const LogArgument nothing;
  Log::Debug(LogGroups::Engine, "plain {0} {{ } text");                         // never formatted
  Log::Debug(LogGroups::Engine, "{0} + {1} = {2:D2}", "one", 1.5, 3);           // formatted
  Log::Debug(LogGroups::Engine, "kept {0} {", std::span<const LogArgument>());  // no arguments: as is
  Log::Debug(LogGroups::Engine, LogArgument(42), std::span<const LogArgument>(&nothing, 1));  // not text
  Log::Debug(LogGroups::Engine, nothing, std::span<const LogArgument>());
  EXPECT_EQ(_recorder->Calls(),
            (Strings{"DEBUG [Engine] plain {0} {{ } text", "DEBUG [Engine] one + 1.5 = 03",
                     "DEBUG [Engine] kept {0} {", "DEBUG [Engine] 42", "DEBUG [Engine] "}));
}

// A message that cannot be formatted is dropped rather than passed on half done, and the reason
// goes to the engine's error log. Indexes count from zero, so {1} needs two arguments and fails
// with the single 8080. The third warning shows that a failure leaves Log usable.
TEST_F(LogTest, FormatFailuresGoToTheEngineErrorLog) {
  keelson::testing::LogCapture engineLog;
  Log::EnableAllLogGroups();
  Log::Warning(LogGroups::Network, "port {1}", 8080);
  Log::Error(LogGroups::Network, "port {0", 8080);
  Log::Warning(LogGroups::Network, "still {0}", "working");
  EXPECT_EQ(_recorder->Calls(), Strings{"WARN [Network] still working"});
  const auto errors = engineLog.Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("names argument {1} but has 1 argument"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("malformed log format \"port {0\""), std::string::npos) << errors[1];
}

TEST_F(LogTest, OnlyTheFormattedOverloadsCatchAndOnlyFormatFailures) {
  keelson::testing::LogCapture engineLog;
  Log::EnableAllLogGroups();
  // The format "{0}" is valid here; the exception comes out of the provider. The formatted
  // overload catches by type and so reports this one as well, while the plain overload lets it
  // reach the caller.
  _recorder->onWrite = [] { throw LogMissingArgumentError("provider failed"); };
  EXPECT_NO_THROW(Log::Error(LogGroups::Save, "{0}", 1));
  EXPECT_EQ(engineLog.Texts(LogType::Error), Strings{"provider failed"});
  EXPECT_THROW(Log::Error(LogGroups::Save, "plain"), LogMissingArgumentError);

  // An exception of an unrelated type passes through the formatted overload too.
  _recorder->onWrite = [] { throw std::runtime_error("disk on fire"); };
  EXPECT_THROW(Log::Error(LogGroups::Save, "{0}", 1), std::runtime_error);
  _recorder->onWrite = nullptr;
  Log::Error(LogGroups::Save, "and on");  // the lock was released on the way out
  // Only the last call is compared, because the recorder notes a message before it runs onWrite:
  // the calls that threw are in its list as well.
  EXPECT_EQ(_recorder->Calls().back(), "ERROR [Save] and on");
}

// Both filters are tried in turn: first the level rejects the warning while its group is on, then
// the group rejects an error that the level would admit. An empty engine log proves that "{5}" was
// never looked at.
TEST_F(LogTest, RejectedMessagesAreNotFormatted) {
  keelson::testing::LogCapture engineLog;
  Log::SetLogLevel(LogLevel::ErrorsOnly);
  Log::EnableAllLogGroups();
  Log::Warning(LogGroups::Engine, "{5}", 1);  // would be a format failure if it were formatted
  Log::DisableLogGroup(LogGroups::Engine);
  Log::Error(LogGroups::Engine, "{5}", 1);
  EXPECT_TRUE(_recorder->Calls().empty());
  EXPECT_TRUE(engineLog.Messages().empty());
}

// Replacing a provider closes the old one, which gets nothing afterwards. Passing null must cause
// no CLOSE, which is why the recorder is checked before the real replacement.
TEST_F(LogTest, SetLogProvider) {
  Log::EnableAllLogGroups();
  Log::SetLogProvider(nullptr);  // ignored: the current provider stays open and installed
  Log::Error(LogGroups::Engine, "one");
  EXPECT_EQ(_recorder->Calls(), Strings{"ERROR [Engine] one"});

  auto next = std::make_shared<RecordingLogProvider>();
  Log::SetLogProvider(next);
  Log::Error(LogGroups::Engine, "two");
  EXPECT_EQ(_recorder->Calls(), (Strings{"ERROR [Engine] one", "CLOSE"}));
  EXPECT_EQ(next->Calls(), Strings{"ERROR [Engine] two"});
}

// Log keeps handing messages to the provider after a shutdown; what becomes of them is up to the
// provider. The recorder notes them, a file provider drops them.
TEST_F(LogTest, ShutdownClosesButKeepsTheProvider) {
  Log::EnableAllLogGroups();
  Log::Shutdown();
  Log::Error(LogGroups::Engine, "after");
  EXPECT_EQ(_recorder->Calls(), (Strings{"CLOSE", "ERROR [Engine] after"}));
}

// A failed assertion is an ordinary error with a prefix, so it passes ErrorsOnly but is still
// dropped when its group is off. A condition that holds logs nothing. Without arguments the text
// is left alone, hence the doubled braces in the last message.
TEST_F(LogTest, Asserts) {
  Log::EnableLogGroup(LogGroups::Gameplay);
  Log::Assert(true, LogGroups::Gameplay, "fine");
  Log::Assert(false, LogGroups::Gameplay, "x was {0}", 3);
  Log::AssertDev(false, LogGroups::Gameplay, "dev {0}", "check");
  Log::AssertDev(true, LogGroups::Gameplay, "fine");
  Log::Assert(false, LogGroups::UI, "group off");
  Log::SetLogLevel(LogLevel::ErrorsOnly);
  Log::Assert(false, LogGroups::Gameplay, "{{braces}}");
  EXPECT_EQ(_recorder->Calls(), (Strings{"ERROR [Gameplay] Assertion failed: x was 3",
                                         "ERROR [Gameplay] Assertion failed: dev check",
                                         "ERROR [Gameplay] Assertion failed: {{braces}}"}));
}

TEST_F(LogTest, MessagesFromSeveralThreadsStayWhole) {
  Log::EnableAllLogGroups();
  constexpr int Threads = 4, Messages = 400;
  std::vector<std::thread> writers;
  for (int t = 0; t < Threads; ++t) {
    writers.emplace_back([t] {
      // The thread number stands at both ends of the message, so that a text mixed from two
      // threads can be recognised.
      for (int i = 0; i < Messages; ++i) Log::Debug(LogGroups::Engine, "thread {0} message {1} {0}", t, i);
    });
  }
  for (auto& w : writers) w.join();
  const auto calls = _recorder->Calls();
  // 4 threads with 400 messages each must give exactly 1600 calls, none lost and none doubled.
  ASSERT_EQ(calls.size(), size_t{Threads * Messages});
  // \1 demands the same digit at the end as at the start. The single \d is enough only while there
  // are at most ten threads.
  const std::regex whole(R"(DEBUG \[Engine\] thread (\d) message \d+ \1)");
  for (const auto& c : calls) ASSERT_TRUE(std::regex_match(c, whole)) << c;
}

// The first provider logs from inside its own write, so the nested warning runs through both
// providers before the outer message reaches the second one. That is why `after` sees the nested
// text first, and why formatting it must not overwrite the outer text still waiting to be passed
// on.
TEST_F(LogTest, AProviderThatLogsDoesNotDeadlockOrGarbleTheMessage) {
  Log::EnableAllLogGroups();
  auto logsBack = std::make_shared<RecordingLogProvider>();
  auto after = std::make_shared<RecordingLogProvider>();
  bool nested = false;
  logsBack->onWrite = [&] {
    if (nested) return;
    // Set before logging, because the nested warning reaches this same provider and would
    // otherwise start another one without end.
    nested = true;
    Log::Warning(LogGroups::UI, "nested {0}", 2);
  };
  Log::SetLogProvider(std::make_shared<LogProviderMultiple>(LogProviderMultiple::Providers{logsBack, after}));
  Log::Debug(LogGroups::Engine, "outer {0}", 1);
  EXPECT_EQ(after->Calls(), (Strings{"WARN [UI] nested 2", "DEBUG [Engine] outer 1"}));
}

// Covers how a settings asset changes the groups, the level and the log path, and how the path
// depends on the provider installed at that moment.
class LogPathTest : public LogTest {
 protected:
  LogSettings ToFile(const std::filesystem::path& dir) {
    LogSettings settings;
    settings.LogToFile = true;
    settings.LogFileDir = dir.string();  // absolute: replaces the persistent data directory
    return settings;
  }
  keelson::testing::TempDir _dir;
};

// The level is moved off its default first, so that a null asset resetting it would be noticed.
TEST_F(LogPathTest, NullAssetChangesNothing) {
  Log::SetLogLevel(LogLevel::WarningsAndErrors);
  const auto before = Log::LogPath();
  EXPECT_FALSE(Log::LoadLogSettingsFromLogSettingsAsset(nullptr));
  EXPECT_EQ(Log::LogLevel(), LogLevel::WarningsAndErrors);
  EXPECT_EQ(Log::LogPath(), before);
}

TEST_F(LogPathTest, AssetSetsGroupsAndLevel) {
  LogSettings settings;
  settings.LogGroups = LogGroups::Audio | LogGroups::Save;
  settings.LogLevel = LogLevel::DebugWarningsAndErrors;
  EXPECT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&settings));
  EXPECT_EQ(Log::LogLevel(), LogLevel::DebugWarningsAndErrors);
  // Save is on and the level cuts off Verbose, so three of the four messages remain; Engine is not
  // in the asset, so its four are dropped.
  AllFour(LogGroups::Save);
  AllFour(LogGroups::Engine);
  EXPECT_EQ(_recorder->Calls(), (Strings{"DEBUG [Save] d", "WARN [Save] w", "ERROR [Save] e"}));
}

TEST_F(LogPathTest, AssetAppliedTwiceKeepsTheFileItsProviderWrites) {
  const auto settings = ToFile(_dir / "logs");
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&settings));
  const auto path = Log::LogPath();
  ASSERT_TRUE(path);
  // The file name is four digits and five pairs, such as 2024-01-02-03-04-05.log.
  EXPECT_TRUE(std::regex_match(*path, std::regex(".*/logs/\\d{4}(-\\d\\d){5}\\.log"))) << *path;
  EXPECT_FALSE(std::filesystem::exists(*path));  // deciding the path creates nothing

  // The file provider sits inside a LogProviderMultiple, so Log has to find it there. Once it
  // writes to the chosen path, the same settings must keep that path instead of deciding on a new
  // name.
  Log::SetLogProvider(std::make_shared<LogProviderMultiple>(
      LogProviderMultiple::Providers{_recorder, std::make_shared<LogProviderFile>(*path)}));
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&settings));
  EXPECT_EQ(Log::LogPath(), path);

  // A different directory does change the path, even with a file provider installed.
  const auto elsewhere = ToFile(_dir / "elsewhere");
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&elsewhere));
  EXPECT_EQ(std::filesystem::path(*Log::LogPath()).parent_path(), _dir / "elsewhere");
}

// Settings that want no file clear the path only when a file provider is installed; until then the
// earlier path stays.
TEST_F(LogPathTest, NoFileWanted) {
  const auto toFile = ToFile(_dir / "logs");
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&toFile));
  const auto path = Log::LogPath();
  LogSettings noFile;
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&noFile));
  EXPECT_EQ(Log::LogPath(), path);  // no file provider: unchanged

  Log::SetLogProvider(std::make_shared<LogProviderFile>(*path));
  ASSERT_TRUE(Log::LoadLogSettingsFromLogSettingsAsset(&noFile));
  EXPECT_EQ(Log::LogPath(), std::nullopt);
}

TEST_F(LogPathTest, FileProviderWritesWhatLogPasses) {
  const auto file = _dir / "game.log";
  Log::SetLogProvider(std::make_shared<LogProviderFile>(file));
  Log::EnableLogGroup(LogGroups::Network);
  Log::Warning(LogGroups::Network, "peer {0} gone", "10.0.0.7");
  // Closing the file puts the line on disk before the test reads it back, and the next warning
  // checks that a closed provider discards what it gets.
  Log::Shutdown();
  Log::Warning(LogGroups::Network, "dropped: the file is closed");
  std::ifstream text(file);
  std::string line, rest;
  std::getline(text, line);
  // A second line would mean that the message after the shutdown was written after all.
  EXPECT_FALSE(std::getline(text, rest));
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d \d\d WARN \[Network\] peer 10\.0\.0\.7 gone)")))
      << line;
}

}  // namespace
}  // namespace Keelson
