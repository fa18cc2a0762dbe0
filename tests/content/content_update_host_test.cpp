// The content update as a user sees it: content built and signed with keelson-content, served over
// HTTP on loopback, and a running host that detects, verifies, downloads and uses the update.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixtures/http_test_server.h"
#include "fixtures/test_files.h"
#include "support/frames_until.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A program on a pseudo-terminal: its output read until it prints `prompt`, then `answer` typed, then
// read to its end. Bounded: a program that never asks, or never ends, is killed after 60 s.
struct TerminalRun {
  bool started = false;  // false: this machine gives no pseudo-terminal
  bool asked = false;
  int exitCode = -1;
  std::string output;
};

TerminalRun RunOnTerminal(const std::string& command, const std::string& prompt, const std::string& answer) {
  TerminalRun run;
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  run.started = true;
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      break;
    }
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the terminal closed: the program has ended
    run.output.append(buffer, static_cast<size_t>(n));
    if (!run.asked && run.output.find(prompt) != std::string::npos) {
      run.asked = true;
      [[maybe_unused]] const auto written = ::write(master, answer.data(), answer.size());
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
using keelson::testing::ExpectInOrder;
using keelson::testing::Outcome;
using keelson::testing::Quoted;
using keelson::testing::ReadTestFile;
using keelson::testing::RunProgram;
using keelson::testing::Snapshot;
using keelson::testing::WriteTestFile;

class ContentUpdateHost : public ::testing::Test {
 protected:
  void SetUp() override {
    Tool("keygen " + Quoted(At("key")));
    WriteSource(1);
    Tool("build " + Quoted(At("src")) + " " + Quoted(At("app")) + " --key " + Quoted(At("key")));
    WriteSource(2);
    Tool("build " + Quoted(At("src")) + " " + Quoted(At("served")) + " --key " + Quoted(At("key")));
    server_ = std::make_unique<keelson::testing::HttpTestServer>(temp_ / "served");
  }

  std::string At(const std::string& relative) const { return (temp_ / relative).string(); }

  // The game logs the version of its content; the version lives in a bundle of its own.
  void WriteSource(int version) {
    WriteTestFile(temp_ / "src/bundle.js",
                  "console.log('playing content version ' + require('version').number);\n"
                  "native.GameLaunch.Instance.JsLuanchFinish();\n");
    WriteTestFile(temp_ / "src/story/version.js", "exports.number = " + std::to_string(version) + ";\n");
  }

  void Tool(const std::string& arguments) {
    const Outcome outcome = RunProgram(Quoted(KEELSON_CONTENT_TOOL) + " " + arguments);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  }

  // The host on the old built content, with the server and its trusted key; its cache in our folder.
  // The download prompt is confirmed with --yes unless `options` says otherwise.
  std::string HostCommand(const std::string& options = "--yes", const std::string& url = "") const {
    return "env XDG_DATA_HOME=" + Quoted(At("data")) + " " + Quoted(KEELSON_HOST) + " run --content " +
           Quoted(At("app")) + " --content-url " + Quoted(url.empty() ? server_->BaseUrl() : url) +
           " --content-key " + Quoted(At("key.pub")) + " --frames 30 --fps 0 " + options;
  }
  Outcome RunHost() { return RunProgram(HostCommand()); }
  fs::path Cache() const { return temp_ / "data/keelson/content"; }

  keelson::testing::TempDir temp_;
  std::unique_ptr<keelson::testing::HttpTestServer> server_;
};

TEST_F(ContentUpdateHost, DetectsVerifiesDownloadsAndUsesTheUpdate) {
  const Outcome first = RunHost();
  EXPECT_EQ(first.exitCode, 0) << first.output;
  const std::string size = std::to_string(fs::file_size(temp_ / "served/bundles/story.zip"));
  ExpectInOrder(first.output, {"checkUpdateState:Succeeded", "download catalogs start",
                               "download catalogs finish", "downloads size\xEF\xBC\x9A" + size,
                               "download bundle finish", "checkUpDatedata ok", "playing content version 2"});
  EXPECT_EQ(first.output.find("playing content version 1"), std::string::npos) << first.output;

  // The next start finds its cache up to date and downloads nothing.
  const Outcome second = RunHost();
  EXPECT_EQ(second.exitCode, 0) << second.output;
  ExpectInOrder(second.output,
                {"checkUpdateState:Succeeded", "checkUpDatedata ok", "playing content version 2"});
  EXPECT_EQ(second.output.find("download catalogs start"), std::string::npos) << second.output;
}

// The boot as the player meets it: the launch page checks, asks, downloads, starts the game, and the
// script's report hides the page a second later.
TEST_F(ContentUpdateHost, TheBootFlowRunsInOrderWithYes) {
  // Eight seconds of frames: the download, the game's start and the page's one-second hide fit with
  // room under the sanitizers on a loaded machine (three did not, once).
  const Outcome run = RunProgram(HostCommand("--yes --frames 240 --fps 30"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string size = std::to_string(fs::file_size(temp_ / "served/bundles/story.zip"));
  ExpectInOrder(run.output,
                {"checkUpdateState:Succeeded", "download catalogs start", "download catalogs finish",
                 "A content update of ", " MiB is ready. Download it now? [Y/n] y (--yes)",
                 "downloads size\xEF\xBC\x9A" + size, "download bundle finish", "checkUpDatedata ok",
                 "playing content version 2", "GameLaunch: JsLuanchFinish",
                 "userIdentifier:", "LaunchPage: the launch page is hidden"});
  // Not a terminal: the download shows as plain lines.
  EXPECT_NE(run.output.find("download 0%"), std::string::npos) << run.output;
}

TEST_F(ContentUpdateHost, AClosedStandardInputWithAQuestionOpenExitsThree) {
  const Outcome run = RunProgram(HostCommand("< /dev/null"));
  EXPECT_EQ(run.exitCode, 3) << run.output;
  // The prompt is a line of its own: the log goes on below it while it waits.
  ExpectInOrder(run.output,
                {"Download it now? [Y/n]\n", "standard input is closed and a question waits for an answer"});
  EXPECT_EQ(run.output.find("download bundle finish"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("playing content version"), std::string::npos) << run.output;
}

TEST_F(ContentUpdateHost, AnsweringNoQuitsWithoutDownloading) {
  const Outcome run = RunProgram("echo n | " + HostCommand(""));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"[Y/n]", "declined; quitting"});
  EXPECT_EQ(run.output.find("download bundle finish"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("playing content version"), std::string::npos) << run.output;
}

TEST_F(ContentUpdateHost, ATerminalIsAskedAndShownTheDownloadAsABar) {
  const TerminalRun run = RunOnTerminal(HostCommand(""), "[Y/n]", "y\n");
  if (!run.started) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  EXPECT_TRUE(run.asked) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"[Y/n]", "download bundle finish", "playing content version 2"});
  // The bar is redrawn in place, with the bytes and the rate.
  EXPECT_NE(run.output.find("\r["), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("/s"), std::string::npos) << run.output;
}

// The first line of the answer to a GET of `path`.
std::string StatusOf(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    [[maybe_unused]] const auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[512];
    while (answer.find("\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

// What make run does: the content tool serves the newer build, the host takes it from there.
TEST_F(ContentUpdateHost, TheContentToolServesTheUpdateAndNothingOutsideItsFolder) {
  const int port = keelson::testing::FreeLoopbackPort();
  FILE* serve = ::popen((Quoted(KEELSON_CONTENT_TOOL) + " serve " + Quoted(At("served")) + " --port " +
                         std::to_string(port) + " --until-stdin-closes > " + Quoted(At("serve.log")))
                            .c_str(),
                        "w");
  ASSERT_NE(serve, nullptr);
  EXPECT_TRUE(keelson::testing::FramesUntil(
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); },
      [&] { return ReadTestFile(temp_ / "serve.log").find("serving") != std::string::npos; }));
  const Outcome run = RunProgram(HostCommand("--yes", "http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectInOrder(run.output, {"download bundle finish", "playing content version 2"});
  const struct {
    const char* path;
    const char* status;
  } requests[] = {
      {"/catalog.json", "HTTP/1.1 200 OK"},
      {"/../key", "HTTP/1.1 404 Not Found"},
      {"/bundles", "HTTP/1.1 404 Not Found"},  // a folder
      {"/nothing.zip", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& r : requests) EXPECT_EQ(StatusOf(port, r.path), r.status) << r.path;
  EXPECT_EQ(::pclose(serve), 0);  // its input closed, it stopped
}

TEST_F(ContentUpdateHost, ACatalogSignedByAnotherKeyIsRefusedAndTheGameRunsOnWhatItHad) {
  Tool("keygen " + Quoted(At("other")));
  Tool("build " + Quoted(At("src")) + " " + Quoted(At("served")) + " --key " + Quoted(At("other")));
  const Outcome outcome = RunHost();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ExpectInOrder(outcome.output, {"checkUpdateState:Succeeded", "download catalogs start", "does not verify",
                                 "playing content version 1"});
  EXPECT_EQ(outcome.output.find("download catalogs finish"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("playing content version 2"), std::string::npos) << outcome.output;
  EXPECT_EQ(Snapshot(Cache()), "");
}

TEST_F(ContentUpdateHost, ATamperedBundleIsReportedAndNeverEntersTheCache) {
  ASSERT_EQ(RunHost().exitCode, 0);  // version 2 is cached
  WriteSource(3);
  Tool("build " + Quoted(At("src")) + " " + Quoted(At("served")) + " --key " + Quoted(At("key")));
  std::string bundle = ReadTestFile(temp_ / "served/bundles/story.zip");
  bundle[bundle.size() / 2] ^= 0x5A;
  WriteTestFile(temp_ / "served/bundles/story.zip", bundle);
  const std::string before = Snapshot(Cache() / "bundles");
  ASSERT_NE(before, "");

  const Outcome outcome = RunHost();
  ExpectInOrder(outcome.output, {"checkUpdateState:Succeeded", "download catalogs finish", "downloads size",
                                 "bundle story.zip does not match the SHA-256"});
  EXPECT_EQ(outcome.output.find("download bundle finish"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("playing content version 3"), std::string::npos) << outcome.output;
  EXPECT_EQ(Snapshot(Cache() / "bundles"), before);
  EXPECT_TRUE(!fs::exists(Cache() / "downloads") || fs::is_empty(Cache() / "downloads"));
  // The game runs on the verified content it had, in this run and the next, which tries again.
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ExpectInOrder(outcome.output, {"the game runs on the content it has", "playing content version 2"});
  const Outcome next = RunHost();
  EXPECT_EQ(next.exitCode, 0) << next.output;
  ExpectInOrder(next.output, {"download catalogs finish", "bundle story.zip does not match the SHA-256",
                              "playing content version 2"});
}

// An update is all or nothing: a newer build served with one bundle missing (answered 404) leaves the
// game on the old content, its entry and every module, and stores nothing; the next run tries again.
TEST_F(ContentUpdateHost, AnUpdateWithABundleMissingRunsTheOldContent) {
  const std::string entry =
      "console.log('playing content version ' + require('version').number);\n"
      "native.GameLaunch.Instance.JsLuanchFinish();\n";
  const struct {
    const char* what;
    std::string entry;  // the newer build's bundle.js (in main.zip, which arrives)
    const char* file;   // a file of its own, or null; story/version.js is at 2
    const char* text;
    const char* missing;  // the bundle the server does not have
    const char* newMark;  // what only the newer content prints
  } cases[] = {
      {"a new script whose bundle is missing", "require('extra');\n" + entry, "quests/extra.js",
       "console.log('the extra script ran');\n", "quests.zip", "the extra script ran"},
      {"the entry arrives, the module it plays did not", "console.log('the new entry');\n" + entry, nullptr,
       nullptr, "story.zip", "the new entry"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(n++);
    WriteSource(2);
    WriteTestFile(temp_ / "src/bundle.js", c.entry);
    if (c.file) WriteTestFile(temp_ / "src" / c.file, c.text);
    Tool("build " + Quoted(At("src")) + " " + Quoted(At("served" + tag)) + " --key " + Quoted(At("key")));
    if (c.file) fs::remove(temp_ / "src" / c.file);
    const fs::path missing = temp_ / ("served" + tag) / "bundles" / c.missing;
    fs::rename(missing, temp_ / ("held" + tag));
    keelson::testing::HttpTestServer server(temp_ / ("served" + tag));
    fs::remove_all(temp_ / "data");

    const Outcome run = RunProgram(HostCommand("--yes", server.BaseUrl()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectInOrder(run.output, {"download catalogs finish", "/bundles/" + std::string(c.missing), "HTTP 404",
                               "the game runs on the content it has", "playing content version 1"});
    EXPECT_EQ(run.output.find(c.newMark), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("playing content version 2"), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(Cache() / "catalogs"), "");

    fs::rename(temp_ / ("held" + tag), missing);
    const Outcome next = RunProgram(HostCommand("--yes", server.BaseUrl()));
    EXPECT_EQ(next.exitCode, 0) << next.output;
    ExpectInOrder(next.output, {"download bundle finish", c.newMark, "playing content version 2"});
  }
}

TEST_F(ContentUpdateHost, QuitEndsAStartThatWaitsOnATricklingServer) {
  // The hash would take over a minute at this pace.
  server_->Trickle("/catalog.hash", std::chrono::milliseconds(1000));
  const std::string go = At("go");
  const std::string script =
      "env XDG_DATA_HOME=" + Quoted(At("data")) + " " + Quoted(KEELSON_HOST) + " run --content " +
      Quoted(At("app")) + " --content-url " + Quoted(server_->BaseUrl()) + " --content-key " +
      Quoted(At("key.pub")) + " --frames 30 --fps 0 --yes > " + Quoted(At("host.log")) + " 2>&1 & pid=$!; " +
      "for i in $(seq 400); do [ -e " + Quoted(go) + " ] && break; sleep 0.05; done; " +
      "kill -TERM $pid; wait $pid; echo \"exit $?\"; cat " + Quoted(At("host.log"));
  FILE* pipe = ::popen(("sh -c " + Quoted(script) + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Signalled once the host is waiting for the hash.
  auto asked = [&] {
    for (const auto& request : server_->Requests())
      if (request.path == "/catalog.hash") return true;
    return false;
  };
  EXPECT_TRUE(keelson::testing::FramesUntil(
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, asked));
  WriteTestFile(go, "");
  std::string output;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  EXPECT_EQ(output.rfind("exit 143\n", 0), 0u) << output;
  EXPECT_NE(output.find("Keelson stopped with exit code 143"), std::string::npos) << output;
  EXPECT_EQ(output.find("playing content version"), std::string::npos) << output;
}

}  // namespace
