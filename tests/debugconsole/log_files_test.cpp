/*
 * Checks the console's file log at three levels: the names and pruning of the log folder, a
 * LogWriter fed directly, and a whole console that logs through the fixture. The writer works in
 * the background, so a test either polls with FramesUntil or calls Stop, after which everything
 * queued is in the files. Destroying the engine does the same for the console's own writer. File
 * names carry the time to the second, and both the pruning and the change to a new file depend on
 * that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include "console_fixture.h"
#include "debugconsole/log_folder.h"
#include "debugconsole/log_writer.h"
#include "support/frames_until.h"
#include "support/numbered.h"
#include "support/temp_dir.h"

namespace Bramble::Debuger {
namespace {

namespace fs = std::filesystem;
using keelson::testing::ConsoleTest;
using keelson::testing::Count;
using keelson::testing::FramesUntil;
using keelson::testing::ReadFile;
using keelson::testing::TempDir;

// The temporary stream closes at the end of the statement, so the file is complete on return.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Names differ only in minute and second, so a higher minute is a newer file. `tm_mon` counts from
// 0, which makes 11 December.
std::string NameAt(int minute, int second) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 10;
  t.tm_min = minute;
  t.tm_sec = second;
  return ConsoleLogFileName(t);
}

TEST(DebugConsoleLogFolder, NamesAndPattern) {
  EXPECT_EQ(NameAt(5, 7), "2026-12-24-10-05-07.log");
  const struct {
    const char* name;
    bool own;
  } cases[] = {{"2026-12-24-10-05-07.log", true},
               {"2026-12-24-10-05-07.txt", false},
               {"Editor.log", false},
               {"x026-12-24-10-05-07.log", false},
               {"2026-12-24-10-05-07.log.1", false}};
  // The whole name has to match: a further `.1` after a valid name is enough to make it foreign.
  for (const auto& c : cases) EXPECT_EQ(IsConsoleLogFileName(c.name), c.own) << c.name;
}

TEST(DebugConsoleLogFolder, MoreThanFiftyFilesArePrunedToTheTenNewestByTheirNames) {
  TempDir dir;
  // Created newest first, so creation times disagree with the times in the names.
  for (int i = 50; i >= 0; --i) Touch(dir / NameAt(i, 0));
  // Files with foreign names are neither counted nor deleted.
  Touch(dir / "notes.txt");
  Touch(dir / "Editor.log");
  // Among the older files, but passed as open, so it must survive. It does not use up one of the
  // ten places: minutes 41 to 50 stay as well, eleven log files in all.
  const fs::path open = dir / NameAt(3, 0);
  PrepareConsoleLogFolder(dir.Path(), {open});
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
  std::set<std::string> expected = {"notes.txt", "Editor.log", NameAt(3, 0)};
  for (int i = 41; i <= 50; ++i) expected.insert(NameAt(i, 0));
  EXPECT_EQ(left, expected);
}

// Pruning starts above 50 files, so exactly 50 stay untouched. The folder made afterwards lacks
// its parent too, and both levels are created.
TEST(DebugConsoleLogFolder, FiftyFilesAreLeftAndAMissingFolderIsMade) {
  TempDir dir;
  for (int i = 0; i < 50; ++i) Touch(dir / NameAt(i, 0));
  PrepareConsoleLogFolder(dir.Path(), {});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 50);
  PrepareConsoleLogFolder(dir / "a" / "Log", {});
  EXPECT_TRUE(fs::is_directory(dir / "a" / "Log"));
}

// Counts line ends, so an entry whose newline is not yet in the file does not count.
size_t Lines(const fs::path& file) { return Count(ReadFile(file), "\n"); }

TEST(DebugConsoleLogWriter, WritesTenEntriesAPassWhileItKeepsUp) {
  TempDir dir;
  const fs::path file = dir / "a.log";
  LogWriter writer(file, 20000, [&] { return file; });
  for (int i = 0; i < 25; ++i) writer.Enqueue(keelson::testing::Numbered("e", i));
  std::set<size_t> seen;
  // Polling can miss a step, so the counts seen need only lie among 0, 10, 20 and 25; the last
  // pass takes the 5 that remain.
  ASSERT_TRUE(FramesUntil([&] { seen.insert(Lines(file)); }, [&] { return Lines(file) == 25; }));
  for (size_t n : seen) EXPECT_TRUE(n == 0 || n == 10 || n == 20 || n == 25) << n;
  EXPECT_EQ(writer.EntriesInFile(), 25);
  EXPECT_EQ(ReadFile(file).substr(0, 6), "e0\ne1\n");
}

// The callback is asked for a path whenever a file is full: 1000 entries at 400 a file give 400,
// 400 and 200, and `made` names the second and third file.
TEST(DebugConsoleLogWriter, StopWritesEverythingQueuedAcrossFiles) {
  TempDir dir;
  int made = 0;
  LogWriter writer(dir / "0.log", 400, [&] { return dir / (std::to_string(++made) + ".log"); });
  for (int i = 0; i < 1000; ++i) writer.Enqueue("e");
  writer.Stop();
  EXPECT_EQ(Lines(dir / "0.log"), 400u);
  EXPECT_EQ(Lines(dir / "1.log"), 400u);
  EXPECT_EQ(Lines(dir / "2.log"), 200u);
  EXPECT_EQ(writer.Queued(), 0u);
}

TEST(DebugConsoleLogWriter, AFullQueueCountsWhatItDropsInOneLine) {
  TempDir dir;
  const fs::path file = dir / "a.log";
  // The last argument limits the queue to 5 entries.
  LogWriter writer(
      file, 20000, [&] { return file; }, 5);
  for (int i = 0; i < 8; ++i) writer.Enqueue("e");
  writer.Stop();
  // `dropped` points into this string, so it has to be a named variable that outlives the match.
  const std::string text = ReadFile(file);
  std::smatch dropped;
  ASSERT_TRUE(std::regex_search(text, dropped, std::regex(R"((\d+) entries dropped\n)"))) << text;
  EXPECT_EQ(Count(text, "entries dropped"), 1u);
  // How many entries are dropped depends on how many the writer takes meanwhile, so only the sum
  // is fixed: 5 written and 3 dropped make 8, as do 6 and 2. The report ends in `d` and a newline
  // and so is not counted as an entry.
  EXPECT_EQ(Count(text, "e\n") + std::stoul(dropped[1]), 8u) << text;
}

TEST(DebugConsoleLogWriter, AFileThatCannotBeWrittenIsReportedOnce) {
  TempDir dir;
  // Set up before the writer, so that its warning cannot come too early to be captured.
  keelson::testing::LogCapture log;
  const fs::path file = dir / "missing" / "a.log";
  LogWriter writer(file, 20000, [&] { return file; });
  writer.Enqueue("e");
  ASSERT_TRUE(FramesUntil([] {}, [&] { return !log.Texts(keelson::engine::LogType::Warning).empty(); }));
  writer.Stop();
  EXPECT_EQ(log.Texts(keelson::engine::LogType::Warning).size(), 1u);
}

class DebugConsoleLogFiles : public ConsoleTest {};

TEST_F(DebugConsoleLogFiles, EveryMessageReachesTheFileAndStopWritesTheRest) {
  Console& c = TheConsole();
  const fs::path file = c.currentAsyncLogFilePath();
  EXPECT_EQ(file.parent_path(), LogFolder());
  EXPECT_TRUE(IsConsoleLogFileName(file.filename().string()));
  for (int i = 0; i < 500; ++i) Console::Log("entry " + std::to_string(i), "");
  // Ends the console and with it the writer, so `c` must not be used from here on; the path was
  // copied above for that reason.
  engine_.reset();
  const std::string text = ReadFile(file);
  EXPECT_EQ(Count(text, "entry "), 500u);
  // The greeting comes before the file log starts.
  EXPECT_EQ(text.find("Bramble Console"), std::string::npos);
  // The first 45 characters reach just into the second entry: 41 for the first one with its
  // 10-character time, two newlines and `<c`. One newline belongs to the formatted message, the
  // other is added by the writer.
  EXPECT_EQ(std::regex_replace(text.substr(0, 45), std::regex(R"(\[\d\d:\d\d:\d\d\])"), "T"),
            "<color=#FFFFFF>T entry 0</color>\n\n<c");
}

TEST_F(DebugConsoleLogFiles, ANewFileEvery20000Entries) {
  Console& c = TheConsole();
  const fs::path first = c.currentAsyncLogFilePath();
  for (int i = 0; i < 20004; ++i) Console::Log("entry", "");
  // The step is empty, so the test runs no frame of its own until the clock has moved on; the path
  // is compared after the frame that follows.
  ASSERT_TRUE(FramesUntil([] {}, [&] { return c.asyncWriteCounter() == 20000; }));
  // A new second, so that the next file has a name of its own (by the clock the names come from).
  const std::time_t second = std::time(nullptr);
  while (std::time(nullptr) == second) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Frames(1);
  const fs::path next = c.currentAsyncLogFilePath();
  EXPECT_NE(next, first);
  // Counted when taken, written after: wait for the file itself.
  ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return Count(ReadFile(next), "entry") == 4; }));
  // The counter starts again with each file: 20004 entries leave 4 for the second.
  EXPECT_EQ(c.asyncWriteCounter(), 4);
  EXPECT_EQ(Count(ReadFile(first), "entry"), 20000u);
}

// The fixture's console already has its file log running, so the command only answers that writing
// has begun.
TEST_F(DebugConsoleLogFiles, TheLogCommandStartsTheFileLogOnlyOnce) {
  EXPECT_EQ(TheConsole().CMDStartAsyncLoging({}), "已经开始异步写入Log了");
}

}  // namespace
}  // namespace Bramble::Debuger
