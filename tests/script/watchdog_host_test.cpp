// Hostile scripts under the host as a user runs it: a script that never returns is stopped with its
// stack in the log and the game runs on; an endless promise chain leaves the frames running; a
// signal stops a busy script and quits; a script that eats the memory ends the run, not the process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/test_files.h"
#include "support/frames_until.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSpin = "function spin() {\n  for (;;) {}\n}\n";

class Watchdog : public ::testing::Test {
 protected:
  std::string Command(const std::string& bundle, const std::string& options) {
    WriteTestFile(temp_ / "game/bundle.js", bundle);
    return "env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " + Quoted(KEELSON_HOST) +
           " run --debug-port 0 --fps 0 --content " + Quoted((temp_ / "game").string()) + " " + options;
  }
  Outcome Run(const std::string& bundle, const std::string& options) {
    return RunProgram(Command(bundle, options));
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  TempDir temp_;
};

TEST_F(Watchdog, AScriptThatNeverReturnsIsStoppedWithItsStackAndTheFramesGoOn) {
  const struct {
    const char* where;
    std::string bundle;
    std::string callers;  // the stack below spin (whose line the compiled loop may report as its first)
  } cases[] = {
      {"in JsOnUpdate, under a try that must not catch the stop",
       std::string(kSpin) + "let frames = 0;\n"
                            "native.JsManager.Instance.JsOnUpdate = () => {\n"
                            "  if (++frames === 2) try { spin(); } catch (e) { "
                            "native.Engine.Debug.Log('[hostile] caught ' + e); }\n"
                            "  if (frames === 4) native.Engine.Debug.Log('[hostile] the frames go on');\n"
                            "};\n",
       "\nnative.JsManager.Instance.JsOnUpdate@bundle.js:6:29\n"},
      {"at the top level of the bundle",
       std::string(kSpin) + "let frames = 0;\n"
                            "native.JsManager.Instance.JsOnUpdate = () => {\n"
                            "  if (++frames === 2) native.Engine.Debug.Log('[hostile] the frames go on');\n"
                            "};\n"
                            "spin();\n",
       "\n@bundle.js:8:1\n@chunk:1:8\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.bundle, "--script-time-limit 0.3 --frames 6");
    EXPECT_EQ(outcome.exitCode, 0) << c.where << "\n" << outcome.output;
    SCOPED_TRACE(c.where);
    ExpectInOrder(
        outcome.output,
        {"[Error] script watchdog: the script ran for more than 0.3 s and was stopped at:\nspin@bundle.js:",
         c.callers});
    EXPECT_EQ(Count(outcome.output, "script watchdog:"), 1u) << c.where << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("[hostile] the frames go on"), std::string::npos) << c.where << "\n"
                                                                                    << outcome.output;
    EXPECT_EQ(outcome.output.find("[hostile] caught"), std::string::npos) << c.where << "\n"
                                                                          << outcome.output;
  }
}

TEST_F(Watchdog, AnEndlessPromiseChainLeavesTheFramesRunning) {
  // The watchdog is off: the job budget alone must bring every frame to its end.
  const Outcome outcome = Run(
      "let jobs = 0;\n"
      "function again() { ++jobs; Promise.resolve().then(again); }\n"
      "Promise.resolve().then(again);\n"
      "let frames = 0;\n"
      "native.JsManager.Instance.JsOnUpdate = () => {\n"
      "  if (++frames === 10) native.Engine.Debug.Log('[hostile] frame 10, jobs ran: ' + (jobs > 1000));\n"
      "};\n",
      "--script-time-limit 0 --frames 10");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("[hostile] frame 10, jobs ran: true"), std::string::npos) << outcome.output;
  EXPECT_EQ(Count(outcome.output, "[Warning] script: promise jobs ran for more than 16 ms at one checkpoint"),
            1u)
      << outcome.output;
}

TEST_F(Watchdog, ASignalStopsABusyScriptAndTheHostQuitsWithItsCode) {
  const struct {
    int signal;
    int exitCode;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
  for (const auto& c : cases) {
    const fs::path out = temp_ / ("out-" + std::to_string(c.signal) + ".txt");
    // The watchdog's own limit is far off: only the signal can stop the script in time.
    const pid_t host =
        StartProgram(Command(std::string(kSpin) + "native.JsManager.Instance.JsOnUpdate = () => {\n"
                                                  "  native.Engine.Debug.Log('[hostile] spinning');\n"
                                                  "  spin();\n"
                                                  "};\n",
                             "--script-time-limit 600 --frames 100000") +
                     " > " + Quoted(out.string()) + " 2>&1");
    ASSERT_GT(host, 0);
    const auto output = [&] { return fs::exists(out) ? ReadTestFile(out) : std::string(); };
    ASSERT_TRUE(FramesUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },
                            [&] { return output().find("[hostile] spinning") != std::string::npos; }))
        << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well inside the loop
    ::kill(host, c.signal);
    EXPECT_EQ(WaitForExit(host, std::chrono::seconds(20)), c.exitCode) << output();
    ExpectInOrder(
        output(),
        {"[Error] script watchdog: the host is quitting: the script was stopped at:\nspin@bundle.js:",
         "\nnative.JsManager.Instance.JsOnUpdate@bundle.js:6:3\n",
         "Keelson stopped with exit code " + std::to_string(c.exitCode)});
  }
}

TEST_F(Watchdog, RunningOutOfScriptMemoryEndsTheRunWithExitCodeOne) {
  // Every promise waits on the next: nothing can be collected.
  const Outcome outcome = Run("function deeper() { return Promise.resolve().then(deeper); }\ndeeper();\n",
                              "--script-heap-limit 64 --frames 100000");
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  ExpectInOrder(
      outcome.output,
      {"[Error] script watchdog: the script engine ran out of memory (the script heap's limit is 64 MiB)",
       "[Error] JsManager: the game's script ran out of memory; the run ends",
       "Keelson stopped with exit code 1"});
}

TEST_F(Watchdog, ItsOptionsRefuseValuesOutOfRange) {
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"--script-time-limit -1", "--script-time-limit needs a number of 0 or more, not '-1'"},
      {"--script-time-limit 100000", "--script-time-limit needs 0 to 86400 seconds, not '100000'"},
      {"--script-heap-limit 8", "--script-heap-limit needs a size of 32 to 4095 MiB, not '8'"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run("", std::string(c.options) + " --frames 1");
    EXPECT_EQ(outcome.exitCode, 2) << c.options << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.error), std::string::npos) << c.options << "\n" << outcome.output;
  }
}

}  // namespace
}  // namespace keelson::testing
