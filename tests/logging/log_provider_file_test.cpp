#include "logging/log_provider_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_fixture.h"
#include "support/frames_until.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The file as read through a handle of its own, once the writer thread has put `count` lines in it
// (bounded by wall time, not by a guess at the flush interval).
std::vector<std::string> LinesOnceWritten(const std::filesystem::path& path, size_t count) {
  std::vector<std::string> lines;
  keelson::testing::FramesUntil([] {}, [&] { return (lines = Lines(path)).size() >= count; });
  return lines;
}

// Long enough that only something other than the writer's interval can have written a line.
constexpr std::chrono::hours NeverByInterval{1};

TEST(LogProviderFile, Prefix) {
  const std::time_t time = 1709622489;  // 2024-03-05T07:08:09Z
  const struct {
    std::optional<int64_t> frame;
    const char* level;
    const char* prefix;
  } cases[] = {
      {0, "DEBUG", "2024-03-05T07:08:09 00 DEBUG "},
      {7, "WARN", "2024-03-05T07:08:09 07 WARN "},
      {99, "ERROR", "2024-03-05T07:08:09 99 ERROR "},
      {100, "VERBOSE", "2024-03-05T07:08:09 00 VERBOSE "},
      {1234, "WARN", "2024-03-05T07:08:09 34 WARN "},
      {std::nullopt, "DEBUG", "2024-03-05T07:08:09 -- DEBUG "},  // off the main thread
  };
  for (const auto& c : cases) {
    std::string out;
    AppendLogPrefix(out, time, c.frame, c.level);
    EXPECT_EQ(out, c.prefix);
  }
}

class LogProviderFileTest : public keelson::testing::EngineTest {
 protected:
  keelson::testing::TempDir _dir;
};

TEST_F(LogProviderFileTest, CreatesMissingFoldersAndReplacesAnOldFile) {
  const auto path = _dir / "a" / "b" / "game.log";
  {
    LogProviderFile provider(path);
    provider.Warning("first run");
  }
  {
    LogProviderFile provider(path);
    provider.Warning("second run");
  }
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("second run"), std::string::npos);
}

TEST_F(LogProviderFileTest, LinesCarryTimeFrameAndLevel) {
  const auto path = _dir / "game.log";
  LogProviderFile provider(path);
  Frames(1234);  // the engine's frame counter, written modulo 100
  provider.Verbose("[Engine] v");
  provider.Debug("[UI] d");
  provider.Warning("[Network] w");
  provider.Error("[0] e");
  const std::string text = ReadAll(path);  // flushed line by line: readable while open
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d 34 (VERBOSE|DEBUG|WARN|ERROR) .*)");
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 4u) << text;
  for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_EQ(lines[0].substr(20), "34 VERBOSE [Engine] v");
  EXPECT_EQ(lines[1].substr(20), "34 DEBUG [UI] d");
  EXPECT_EQ(lines[2].substr(20), "34 WARN [Network] w");
  EXPECT_EQ(lines[3].substr(20), "34 ERROR [0] e");
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(LogProviderFileTest, Utf8WithoutByteOrderMark) {
  const auto path = _dir / "utf8.log";
  LogProviderFile provider(path);
  provider.Debug("Fähre ⛵");
  provider.CloseLog();
  const std::string text = ReadAll(path);
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("Fähre ⛵\n"), std::string::npos);
}

TEST_F(LogProviderFileTest, SecondThreadWritesDashesForTheFrame) {
  const auto path = _dir / "threads.log";
  LogProviderFile provider(path);
  std::thread([&] { provider.Warning("from a worker"); }).join();
  provider.Warning("from the main thread");
  const auto lines = LinesOnceWritten(path, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(20), "-- WARN from a worker");
  EXPECT_EQ(lines[1].substr(20), "00 WARN from the main thread");
}

TEST_F(LogProviderFileTest, LinesFromSeveralThreadsNeverInterleave) {
  const auto path = _dir / "busy.log";
  LogProviderFile provider(path);
  constexpr int Threads = 4, LinesPerThread = 500;
  const std::string payload(300, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < Threads; ++t) {
    writers.emplace_back([&, t] {
      const std::string line = 't' + std::to_string(t) + ' ' + payload;
      for (int i = 0; i < LinesPerThread; ++i) provider.Debug(line);
    });
  }
  for (auto& w : writers) w.join();
  const auto lines = LinesOnceWritten(path, Threads * LinesPerThread);
  ASSERT_EQ(lines.size(), size_t{Threads * LinesPerThread});
  std::set<std::string> seen;
  for (const auto& l : lines) {
    ASSERT_EQ(l.size(), 20 + std::string("-- DEBUG t0 ").size() + payload.size()) << l;
    ASSERT_EQ(l.substr(20, 9), "-- DEBUG ") << l;
    seen.insert(l.substr(29, 2));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"t0", "t1", "t2", "t3"}));
}

// Flushed after every line, as seen from outside: a line is in the file within the flush interval
// without anything else happening, and an error line (with everything before it) at once.
TEST_F(LogProviderFileTest, LineIsInTheFileWithinTheFlushInterval) {
  const auto path = _dir / "interval.log";
  LogProviderFile provider(path);
  provider.Warning("[0] on its way");
  const auto lines = LinesOnceWritten(path, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(20), "00 WARN [0] on its way");
}

TEST_F(LogProviderFileTest, ErrorLineIsInTheFileAtOnceWithTheLinesBeforeIt) {
  const auto path = _dir / "error.log";
  LogProviderFile provider(path, NeverByInterval);
  provider.Debug("[0] queued");
  provider.Error("[0] urgent");
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(20), "00 DEBUG [0] queued");
  EXPECT_EQ(lines[1].substr(20), "00 ERROR [0] urgent");
}

// One thread's lines keep their order whichever way each reaches the file: queued, written at once
// as an error, written by the caller when the queue is full, or longer than the whole queue.
TEST_F(LogProviderFileTest, LinesKeepTheirOrderAcrossEveryWayOut) {
  const auto path = _dir / "order.log";
  LogProviderFile provider(path, NeverByInterval);
  const std::string filler(1000, 'f'), huge(LogFileWriter::QueueCapacity + 10, 'h');
  constexpr int Count = 1200;  // about 1.2 MB: the queue fills several times
  for (int i = 0; i < Count; ++i) {
    const std::string text = std::to_string(i) + ' ' + (i == 600 ? huge : filler);
    if (i % 97 == 0) {
      provider.Error(text);
    } else {
      provider.Verbose(text);
    }
  }
  provider.Flush();
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), size_t{Count});
  for (int i = 0; i < Count; ++i) {
    const std::string level = i % 97 == 0 ? "ERROR " : "VERBOSE ";
    ASSERT_EQ(lines[i].substr(23, level.size() + std::to_string(i).size() + 1),
              level + std::to_string(i) + ' ')
        << "line " << i;
    EXPECT_EQ(lines[i].size(),
              23 + level.size() + std::to_string(i).size() + 1 + (i == 600 ? huge : filler).size());
  }
}

// A queue past its bound is written without waiting for the interval; the rest at Close.
TEST_F(LogProviderFileTest, FullQueueIsWrittenEarlyAndCloseWritesTheRest) {
  const auto path = _dir / "bound.log";
  LogProviderFile provider(path, NeverByInterval);
  const std::string filler(500, 'q');
  const size_t count = LogFileWriter::QueueCapacity / filler.size();  // four times the early bound
  for (size_t i = 0; i < count; ++i) provider.Debug(filler);
  EXPECT_GE(LinesOnceWritten(path, count / 4).size(), count / 4);
  provider.CloseLog();
  EXPECT_EQ(Lines(path).size(), count);
}

// The process ends right after logging, with lines that the writer would have waited an hour for.
TEST(LogProviderFileEndOfProcess, QueuedLinesSurviveCrashesAndExits) {
  const struct {
    const char* how;
    bool diesBySignal;
  } cases[] = {
      {"segv", true},  {"bus", true},   {"fpe", true},     {"ill", true},
      {"abort", true}, {"exit", false}, {"return", false},
  };
  for (const auto& c : cases) {
    keelson::testing::TempDir dir;
    const auto path = dir / "crash.log";
    const auto outcome =
        keelson::testing::RunProgram("exec " + keelson::testing::Quoted(LOG_CRASH_PROBE) + " " +
                                     keelson::testing::Quoted(path.string()) + " " + c.how);
    if (c.diesBySignal) {
      EXPECT_NE(outcome.exitCode, 0) << c.how << ": " << outcome.output;
    } else {
      EXPECT_EQ(outcome.exitCode, std::string(c.how) == "exit" ? 3 : 0) << c.how << ": " << outcome.output;
    }
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u) << c.how << ": " << outcome.output;
    EXPECT_EQ(lines[0].substr(23), "DEBUG [0] first line") << c.how;
    EXPECT_EQ(lines[1].substr(23), std::string("WARN [0] last line before the ") + c.how) << c.how;
  }
}

TEST_F(LogProviderFileTest, WritesAfterCloseAreDropped) {
  const auto path = _dir / "closed.log";
  LogProviderFile provider(path);
  provider.Error("before");
  provider.CloseLog();
  EXPECT_NO_THROW(provider.Error("after"));
  EXPECT_NO_THROW(provider.Verbose("after"));
  EXPECT_NO_THROW(provider.CloseLog());
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("before"), std::string::npos);
}

TEST_F(LogProviderFileTest, BadPathsFailAtCreation) {
  std::ofstream(_dir / "plain-file") << "x";
  EXPECT_THROW(LogProviderFile(_dir / "plain-file" / "game.log"), std::filesystem::filesystem_error);
  EXPECT_THROW(LogProviderFile(_dir.Path()), std::runtime_error);  // a folder, not a file
}

TEST_F(LogProviderFileTest, AnswersLookupsForItsOwnClass) {
  LogProviderFile provider(_dir / "lookup.log");
  EXPECT_EQ(provider.GetProvider(LogProviderType::Of<LogProviderFile>()), &provider);
  EXPECT_EQ(provider.GetProvider(LogProviderType::Of<ILogProvider>()), &provider);
  EXPECT_EQ(provider.GetProvider(LogProviderType::ClassOf(provider)), &provider);
}

}  // namespace
}  // namespace Keelson
