// `keelson run --watch` as a developer uses it: the game runs, a module is edited and the new code
// runs; an edit that does not compile, or a new script file, is logged and the old code runs on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "fixtures/test_files.h"
#include "support/frames_until.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace keelson::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs the real host as a separate process, so its only view of the game is the text the
// host redirects to out.txt. The tests edit files under Game(), wait for a line to appear, and
// pass the position found as the start of the next search, which keeps the checks in order.
class HotReloadHost : public ::testing::Test {
 protected:
  fs::path Game() const { return temp_ / "game"; }
  // The whole file is read again on each call. The host only appends during a run, so a position
  // found in an earlier read still holds in a later one. Before the shell has created out.txt the
  // result is an empty string.
  std::string Output() const {
    std::error_code ec;
    return fs::exists(temp_ / "out.txt", ec) ? ReadTestFile(temp_ / "out.txt") : std::string();
  }
  // Where `text` first appears in the host's output after `from`; npos when it has not within 20 s.
  size_t WaitFor(const std::string& text, size_t from = 0) const {
    // The condition below stores each search result here, so after the loop it holds the last one.
    // Passing npos as `from` can never match and costs the full wait.
    size_t at = std::string::npos;
    FramesUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },
                [&] { return (at = Output().find(text, from)) != std::string::npos; });
    return at;
  }
  void WriteVersion(const std::string& text) { WriteTestFile(Game() / "lib/version.js", text); }

  // Holds the content, the log and, through XDG_DATA_HOME, the host's data, so a run shares no
  // data folder with other runs.
  TempDir temp_;
};

TEST_F(HotReloadHost, AChangedModuleRunsAndOneThatDoesNotCompileKeepsTheRunningGame) {
  WriteVersion("exports.name = 'v1';\n");
  WriteTestFile(Game() / "bundle.js",
                "const version = require('lib/version');\n"
                "native.Engine.Debug.Log('[watch] running ' + version.name);\n"
                "let frames = 0;\n"
                "native.JsManager.Instance.JsOnUpdate = () => {\n"
                "  if (++frames % 20 === 0) native.Engine.Debug.Log('[watch] tick ' + version.name);\n"
                "  if (version.quit) native.Engine.Application.Quit(0);\n"
                "};\n");
  // --frames bounds the run should the test fail before the game quits.
  Outcome outcome{};
  // RunProgram returns only when the host has ended, so it gets its own thread while the test
  // edits files. `outcome` is written there and may be read only after join().
  std::thread host([&] {
    outcome = RunProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " +
                         Quoted(KEELSON_HOST) + " run --watch --fps 60 --frames 3600 --content " +
                         Quoted(Game().string()) + " > " + Quoted((temp_ / "out.txt").string()));
  });

  // The first edit has to wait for this line: a change made before the watcher is up could be
  // loaded as the starting version instead of being seen as a change.
  const size_t watching = WaitFor("ScriptHotReload: watching");
  ASSERT_NE(watching, std::string::npos) << Output();
  ASSERT_NE(WaitFor("[watch] running v1"), std::string::npos) << Output();

  WriteVersion("exports.name = 'v2';\n");
  const size_t v2 = WaitFor("[watch] running v2");
  EXPECT_NE(v2, std::string::npos) << Output();
  EXPECT_NE(Output().find("ScriptHotReload: lib/version.js changed; restarting the scripts"),
            std::string::npos)
      << Output();

  // The error is on the second line of the module, which is what the `@lib/version.js:2` below
  // checks.
  WriteVersion("exports.name = 'v3';\nexports.broken = ;\n");
  const size_t refused = WaitFor("the running game is kept", v2);
  EXPECT_NE(refused, std::string::npos) << Output();
  EXPECT_NE(Output().find("SyntaxError: expected expression, got ';'\n@lib/version.js:2", v2),
            std::string::npos)
      << Output();
  // Searching from the refusal matters, since ticks of v2 logged before it would prove nothing. A
  // tick comes every 20 frames, about three a second at 60 fps.
  EXPECT_NE(WaitFor("[watch] tick v2", refused), std::string::npos) << "the old code stopped\n" << Output();
  EXPECT_EQ(Output().find("[watch] running v3"), std::string::npos) << Output();

  WriteTestFile(Game() / "lib/extra.js", "exports.more = true;\n");
  const size_t added = WaitFor("lib/extra.js is a new script", refused);
  EXPECT_NE(added, std::string::npos) << Output();
  EXPECT_NE(WaitFor("[watch] tick v2", added), std::string::npos) << "the old code stopped\n" << Output();

  // The `quit` export makes the next JsOnUpdate call Quit(0), which ends the host and lets join()
  // return.
  WriteVersion("exports.name = 'v4';\nexports.quit = true;\n");
  EXPECT_NE(WaitFor("[watch] running v4", refused), std::string::npos) << Output();
  host.join();
  EXPECT_EQ(outcome.exitCode, 0) << Output();
}

// A UI game: what the old scripts registered, put on the root and tweened goes with them, so the new
// scripts register the same packages again, the old screens leave the screen and no old tween calls
// into the old scripts; the launch scene's UI stays.
TEST_F(HotReloadHost, ARestartReleasesThePackagesAndScreensTheOldScriptsAddedToTheUi) {
  WriteVersion("exports.name = 'v1';\n");
  for (const auto& [name, id] : {std::pair{"Hud", "hud00001"}, std::pair{"Menu", "men00001"}})
    WriteTestFile(Game() / ("ui/" + std::string(name) + ".json"),
                  std::string(R"({"id": ")") + id + R"(", "name": ")" + name +
                      R"(", "items": [{"id": "pnl001", "type": "component", "name": "Panel"}]})");
  WriteTestFile(Game() / "bundle.js", R"(
    const version = require('lib/version');
    const UI = native.UI;
    const { ResourceManager } = native.Keelson;
    const root = UI.Root.Inst;
    const log = (text) => native.Engine.Debug.Log('[watch] ' + version.name + ' ' + text);
    (async () => {
      // Both ways of adding a package.
      await ResourceManager.LoadPanePackage('ui/Hud.json', 'ui/');
      UI.Packages.AddPackage(await ResourceManager.LoadTextBytes('ui/Menu.json'), 'ui/');
      for (const name of ['Hud', 'Menu']) {
        const view = UI.Packages.CreateObject(name, 'Panel');
        view.name = name + ' ' + version.name;
        root.AddChild(view);
        UI.Tween.To(() => view.alpha, (a) => { view.alpha = a; }, 0, 60);
      }
      const names = [];
      for (let i = 0; i < root.numChildren; ++i) names.push(root.GetChildAt(i).name);
      log('root: ' + names.join(', '));
      if (version.quit) native.Engine.Application.Quit(0);
    })().catch((e) => log('failed: ' + e.message));
  )");
  Outcome outcome{};
  std::thread host([&] {
    outcome = RunProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " +
                         Quoted(KEELSON_HOST) + " run --watch --fps 60 --frames 3600 --content " +
                         Quoted(Game().string()) + " > " + Quoted((temp_ / "out.txt").string()));
  });
  // The results are only stored here and asserted after join(): a failing ASSERT returns from the
  // test, and destroying a thread that is still joinable ends the whole process.
  const bool watching = WaitFor("ScriptHotReload: watching") != std::string::npos;
  const size_t v1 = WaitFor("[watch] v1 root: ");
  WriteVersion("exports.name = 'v2';\nexports.quit = true;\n");
  host.join();  // the new scripts quit; --frames ends a run that went wrong
  ASSERT_TRUE(watching) << Output();
  ASSERT_NE(v1, std::string::npos) << Output();
  const std::string first = Output().substr(v1, Output().find('\n', v1) - v1);
  EXPECT_NE(first.find("Hud v1, Menu v1"), std::string::npos) << first;
  // This prefix also matches a `failed:` line from the new scripts, so a rejected start shows up
  // in the comparison below with its message.
  const size_t v2 = Output().find("[watch] v2 ");
  ASSERT_NE(v2, std::string::npos) << Output();
  const std::string second = Output().substr(v2, Output().find('\n', v2) - v2);
  // The launch scene's panels stay where they were; the old screens are gone.
  std::string expected = first;
  // For example, `[watch] v1 root: ..., Hud v1, Menu v1` becomes `[watch] v2 root: ..., Hud v2,
  // Menu v2`. An old screen left on the root would add a name to the second line and break the
  // equality.
  for (size_t at; (at = expected.find("v1")) != std::string::npos;) expected.replace(at, 2, "v2");
  EXPECT_EQ(second, expected) << Output();
  EXPECT_EQ(outcome.exitCode, 0) << Output();
}

TEST_F(HotReloadHost, AFifoOrAFolderInPlaceOfAScriptIsNamedAndTheHostStillQuits) {
  WriteVersion("exports.name = 'v1';\n");
  WriteTestFile(Game() / "bundle.js",
                "native.Engine.Debug.Log('[watch] running ' + require('lib/version').name);\n");
  // StartProgram gives back a pid instead of waiting, so the test can signal the host. 100000
  // frames at 60 fps last over 27 minutes, so the frame limit does not end the run first.
  const pid_t host =
      StartProgram("env XDG_DATA_HOME=" + Quoted((temp_ / "data").string()) + " " + Quoted(KEELSON_HOST) +
                   " run --debug-port 0 --watch --fps 60 --frames 100000 --content " +
                   Quoted(Game().string()) + " > " + Quoted((temp_ / "out.txt").string()) + " 2>&1");
  ASSERT_GT(host, 0);
  ASSERT_NE(WaitFor("ScriptHotReload: watching"), std::string::npos) << Output();
  const fs::path version = Game() / "lib/version.js";
  const struct {
    const char* what;
    bool fifo;
  } cases[] = {{"it is not a regular file", true}, {"it is a folder", false}};
  size_t from = 0;
  for (const auto& c : cases) {
    // Clears the regular file in the first round and the FIFO in the second.
    fs::remove_all(version);
    if (c.fifo) {
      // Opening a FIFO for reading normally blocks until a writer opens it, and here none does.
      ASSERT_EQ(::mkfifo(version.c_str(), 0644), 0);
    } else {
      fs::create_directory(version);
    }
    from = WaitFor("the running game is kept, as the scripts could not be loaded: cannot read " +
                       version.string() + ": " + c.what,
                   from);
    EXPECT_NE(from, std::string::npos) << Output();
  }
  // A reader stuck in the FIFO would hold the exit.
  ::kill(host, SIGTERM);
  // 143 is 128 + 15, the usual exit status for an end by SIGTERM.
  EXPECT_EQ(WaitForExit(host, std::chrono::seconds(20)), 143) << Output();
}

// Output is not redirected here, so the message is read from the outcome and not from out.txt.
// `--frames 1` keeps the run short should the host start after all.
TEST_F(HotReloadHost, WatchNeedsALooseContentFolder) {
  WriteTestFile(temp_ / "built/catalog.json", "{}");
  const Outcome outcome = RunProgram(Quoted(KEELSON_HOST) + " run --watch --frames 1 --content " +
                                     Quoted((temp_ / "built").string()));
  EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
  EXPECT_NE(outcome.output.find("--watch needs a loose content folder"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace keelson::testing
