/*
 * Exercises the process-wide preference store: typed reads with fallbacks, reopening, a damaged
 * file and a writer process killed mid-stream. The fixture points the store at a file in a
 * temporary directory and closes it when the test ends. Three of the tests also call Close
 * themselves and then go on reading or writing, which works because the next access opens the same
 * path again. That reopening is what makes the later reads come from the file on disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/engine/preferences.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace keelson::engine {
namespace {

// The destructor body runs before the members are destroyed, so the store is closed while its
// temporary directory still exists.
class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() { Preferences::UseStore(dir_ / "prefs.db"); }
  ~PreferencesTest() override { Preferences::Close(); }

  keelson::testing::LogCapture log_;
  keelson::testing::TempDir dir_;
};

TEST_F(PreferencesTest, ValuesReadBackByTypeAndOtherwiseFallBack) {
  Preferences::SetString("languageStoreKey_launchPage", "en");
  Preferences::SetInt("level", -3);
  Preferences::SetFloat("volume", 0.25f);
  EXPECT_EQ(Preferences::GetString("languageStoreKey_launchPage"), "en");
  EXPECT_EQ(Preferences::GetInt("level"), -3);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("volume"), 0.25f);
  EXPECT_EQ(Preferences::GetInt("volume", 9), 9);        // stored as a float
  EXPECT_EQ(Preferences::GetString("missing", "d"), "d");
  EXPECT_TRUE(Preferences::HasKey("level"));
  // Storing a string under the same key replaces the int, so the next integer read gets its
  // fallback of 5, not the old -3.
  Preferences::SetString("level", "now a string");
  EXPECT_EQ(Preferences::GetInt("level", 5), 5);
  Preferences::DeleteKey("level");
  EXPECT_FALSE(Preferences::HasKey("level"));
  Preferences::DeleteAll();
  EXPECT_FALSE(Preferences::HasKey("volume"));
}

TEST_F(PreferencesTest, ValuesSurviveReopeningAndKeepEmbeddedNul) {
  // The explicit length keeps all three bytes; constructing from the literal alone would stop at
  // the NUL and leave "a".
  const std::string text("a\0b", 3);
  Preferences::SetString("k", text);
  Preferences::Close();
  EXPECT_EQ(Preferences::GetString("k"), text);
}

TEST_F(PreferencesTest, DamagedStoreIsSetAsideReportedAndReplaced) {
  Preferences::Close();
  // The temporary stream truncates the file, then flushes and closes at the end of this statement,
  // so the damage is on disk before the next read reopens the store.
  std::ofstream(dir_ / "prefs.db") << std::string(4096, 'x');
  EXPECT_EQ(Preferences::GetString("anything", "fallback"), "fallback");
  const auto errors = log_.Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("is damaged"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "prefs.db.damaged"));
  Preferences::SetInt("fresh", 1);
  EXPECT_EQ(Preferences::GetInt("fresh"), 1);
}

// The round prefix keeps the rounds apart in the one store they share: round 2, write 15 gives
// "2-15".
std::string KeyOf(int round, int i) {
  return std::to_string(round) + "-" + std::to_string(i);
}

// A child writes keys one by one and reports each finished write; it is killed mid-stream. Every key
// it reported must read back, and the store must open without damage.
TEST_F(PreferencesTest, KilledWriterLosesNothingItHadSaved) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Closed before the fork so that parent and child do not share an open store; the child's
    // first write opens its own.
    Preferences::Close();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      // The child never returns into the test runner: it leaves this loop by being killed or
      // through _exit.
      for (int i = 0;; ++i) {
        const std::string key = KeyOf(round, i);
        Preferences::SetString(key, std::string(static_cast<size_t>(100 + i % 900), 'v'));
        Preferences::SetInt(key + "#", i);
        // The index is reported after both values are set, so a number read by the parent stands
        // for two finished writes.
        if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(1);
      }
    }
    // The parent must drop its copy of the write end, or the draining loop below would never see
    // the end of the pipe.
    close(pipeFds[1]);
    int last = -1, value = 0;
    // The kill falls after at least 20, 57, 94 and 131 reported writes in the four rounds, so it
    // meets stores of different sizes.
    const int target = 20 + round * 37;
    while (last < target && read(pipeFds[0], &value, sizeof value) == sizeof value) last = value;
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes sure it is gone before the parent opens the store again.
    waitpid(child, &status, 0);
    while (read(pipeFds[0], &value, sizeof value) == sizeof value) last = value;  // reports in flight
    close(pipeFds[0]);
    ASSERT_GE(last, target);
    for (int i = 0; i <= last; ++i) {
      const std::string key = KeyOf(round, i);
      ASSERT_EQ(Preferences::GetString(key).size(), static_cast<size_t>(100 + i % 900)) << key;
      ASSERT_EQ(Preferences::GetInt(key + "#", -1), i) << key;
    }
  }
  EXPECT_TRUE(log_.Texts(LogType::Error).empty());
}

}  // namespace
}  // namespace keelson::engine
