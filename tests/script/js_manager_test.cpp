// JsManager: start, tick, callbacks, restart and failures of the script's start, with real content.
#include "script/js_manager.h"

#include "core/build_settings.h"
#include "platform/engine/application.h"
#include "script_host_fixture.h"

namespace keelson::testing {
namespace {

using engine::LogType;

class JsManagerTest : public ScriptHostTest {};

TEST_F(JsManagerTest, StartGameEvaluatesTheBundleAndEveryFrameTicksThenUpdates) {
  Write("bundle.js", R"(
    globalThis.order = [];
    native.JsManager.Instance.JsOnUpdate = () => order.push('update');
    setInterval(() => order.push('timer'), 0);
    order.push(require('util').word);
  )");
  Write("util.js", "exports.word = 'loaded';");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  ASSERT_NE(Manager().GetJsEnv(), nullptr);
  EXPECT_EQ(Read("order.shift()"), "loaded");
  Read("order.length = 0");
  Frames(2);
  EXPECT_EQ(Read("order.join()"), "timer,update,timer,update");
}

TEST_F(JsManagerTest, RestartTellsTheOldScriptOnceAndRebuildsTheCache) {
  Write("bundle.js", R"(
    const manager = native.JsManager.Instance;
    globalThis.myEnv = manager.GetJsEnv();
    manager.JsOnDispose = () => console.log('disposing; env still there: ' + (manager.GetJsEnv() === myEnv));
  )");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  Manager().jscache.emplace("stray.js", "not from the label");
  ASSERT_FALSE(StartGame().IsFaulted());

  EXPECT_EQ(CountLogs(LogType::Log, "disposing"), 1u);
  EXPECT_EQ(CountLogs(LogType::Log, "disposing; env still there: true"), 1u);
  EXPECT_EQ(Manager().jscache.count("stray.js"), 0u);
  EXPECT_EQ(Manager().jscache.count("bundle.js"), 1u);
  // The new script runs; the callbacks the old one set are kept until it sets its own.
  EXPECT_EQ(Read("myEnv === native.JsManager.Instance.GetJsEnv()"), "true");
  EXPECT_TRUE(Manager().JsOnDispose);
}

TEST_F(JsManagerTest, AScriptCanRestartItselfFromATimerOrItsUpdate) {
  for (const char* from : {"setTimeout(restart, 0);", "native.JsManager.Instance.JsOnUpdate = restart;"}) {
    SCOPED_TRACE(from);
    // GlobalConfig.Branch outlives the environment: the second bundle does not restart again.
    Write("bundle.js", std::string(R"(
      const manager = native.JsManager.Instance;
      manager.JsOnUpdate = null;
      manager.JsOnDispose = () => console.log('disposed');
      const restart = () => {
        manager.JsOnUpdate = null;
        manager.StartGame().then(() => console.log('the old environment heard back'));
      };
      if (native.GlobalConfig.Branch === 0) {
        native.GlobalConfig.Branch = 1;
        )") + from + R"(
      } else {
        console.log('restarted');
      }
    )");
    StartContent();
    log_.Clear();
    ASSERT_FALSE(StartGame().IsFaulted());
    FramesUntil([&] { Frames(1); }, [&] { return CountLogs(LogType::Log, "restarted") > 0; });
    EXPECT_EQ(CountLogs(LogType::Log, "disposed"), 1u);
    EXPECT_EQ(CountLogs(LogType::Log, "restarted"), 1u);
    Frames(2);
    // The call ended its own caller: its promise never settles, and that is no failure.
    EXPECT_EQ(CountLogs(LogType::Log, "the old environment heard back"), 0u);
    EXPECT_EQ(CountLogs(LogType::Exception, ""), 0u);
    EXPECT_EQ(CountLogs(LogType::Error, ""), 0u);
    GlobalConfig::Branch = BranchEnum::NONE;
    Manager().Dispose();
    assets::ContentSystem::Uninstall();
  }
}

TEST_F(JsManagerTest, WithoutAnEnvironmentNeitherUpdateNorQuitReachTheScript) {
  int updates = 0, quits = 0;
  Manager().JsOnUpdate = [&] { ++updates; };
  Manager().JsOnApplicationQuit = [&] { ++quits; };
  Frames(3);
  engine_->Quit();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(quits, 0);
}

TEST_F(JsManagerTest, QuitReachesTheScriptOnceAndLeavesTheEnvironment) {
  Write("bundle.js", "native.JsManager.Instance.JsOnApplicationQuit = () => console.log('quit heard');");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  engine_->Quit();
  engine_->Quit();
  EXPECT_EQ(CountLogs(LogType::Log, "quit heard"), 1u);
  EXPECT_NE(Manager().GetJsEnv(), nullptr);
}

// The entry module's failures: StartGame completes, the environment stays and ticks, and the log says
// where it broke.
TEST_F(JsManagerTest, AFailingBundleIsLoggedWithFileAndLineAndTheEnvironmentKeepsTicking) {
  const struct {
    const char* name;
    const char* bundle;
    const char* util;
    const char* where;
  } cases[] = {
      {"a throw", "globalThis.beats = 0;\nsetInterval(() => beats++, 0);\nthrow new Error('boom');\n", "",
       "bundle.js:3:"},
      {"a syntax error in a required module",
       "globalThis.beats = 0;\nsetInterval(() => beats++, 0);\nrequire('util');\n", "let a = 1;\nlet b = ;\n",
       "util.js:2:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bundle.js", c.bundle);
    Write("util.js", c.util);
    StartContent();
    log_.Clear();
    ASSERT_FALSE(StartGame().IsFaulted());
    ASSERT_NE(Manager().GetJsEnv(), nullptr);
    const auto errors = log_.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("JsManager: the entry module bundle failed: ")) << errors[0];
    EXPECT_NE(errors[0].find(c.where), std::string::npos) << errors[0];
    const int before = std::stoi(Read("beats"));
    Frames(3);
    EXPECT_EQ(std::stoi(Read("beats")), before + 3);
    assets::ContentSystem::Uninstall();
  }
}

TEST_F(JsManagerTest, AModuleMissingFromTheCacheIsAnEmptyModuleAndAWarning) {
  Write("bundle.js", "globalThis.missing = require('missing');");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  EXPECT_EQ(CountLogs(LogType::Warning, "JsLoader: the module missing.js is not in the script cache"), 1u);
  EXPECT_EQ(Read("JSON.stringify(missing)"), "{}");
}

TEST_F(JsManagerTest, DuplicateScriptNamesFailTheStartWithoutAnEnvironment) {
  // Two assets named "bundle" in one folder: bundle.txt is a script too by the manifest.
  Write("content.json", R"({"rules": [{"glob": "*.txt", "labels": ["JS"], "type": "text"}]})");
  Write("bundle.js", "1");
  Write("bundle.txt", "2");
  StartContent();
  const engine::Task<> start = StartGame();
  EXPECT_TRUE(start.IsFaulted());
  EXPECT_EQ(Manager().GetJsEnv(), nullptr);
}

TEST_F(JsManagerTest, AThrowingJsOnDisposeFailsTheRestartAndKeepsTheOldEnvironment) {
  Write("bundle.js", "native.JsManager.Instance.JsOnDispose = () => { throw new Error('not now'); };");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  keelson::js::Environment* first = Manager().GetJsEnv();
  const engine::Task<> restart = StartGame();
  ASSERT_TRUE(restart.IsFaulted());
  try {
    restart.Result();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Error: not now");
  }
  EXPECT_EQ(Manager().GetJsEnv(), first);
}

// Starts that overlap (a second StartGame while the first waits for its preload) make one
// environment, whose bundle runs once.
TEST_F(JsManagerTest, OverlappingStartsEndWithOneEnvironment) {
  Write("bundle.js", "console.log('bundle ran');");
  StartContent();
  const engine::Task<> first = Manager().StartGame();
  const engine::Task<> second = Manager().StartGame();
  AwaitTask(first);
  AwaitTask(second);
  EXPECT_FALSE(first.IsFaulted());
  EXPECT_FALSE(second.IsFaulted());
  EXPECT_NE(Manager().GetJsEnv(), nullptr);
  EXPECT_EQ(CountLogs(LogType::Log, "bundle ran"), 1u);
  // Every environment made attaches the debugger when its port is set: the overtaken start made none.
  if (JsManager::kDebuggerPort != 0) {
    EXPECT_EQ(CountLogs(LogType::Log, "script debugger: listening") + CountLogs(LogType::Warning, "script debugger"),
              1u);
  }
}

TEST_F(JsManagerTest, AManagerDisposedOrDestroyedWhileStartingStartsNothing) {
  Write("bundle.js", "console.log('bundle ran');");
  StartContent();
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "DestroySelf" : "Dispose");
    const engine::Task<> start = Manager().StartGame();
    if (destroy) Manager().DestroySelf();
    else Manager().Dispose();
    AwaitTask(start);
    EXPECT_FALSE(start.IsFaulted());
    EXPECT_EQ(CountLogs(LogType::Log, "bundle ran"), 0u);
    EXPECT_EQ(Manager().GetJsEnv(), nullptr);
  }
}

// The callbacks stay set after Dispose, but those of a disposed environment are never called: a new
// start is not blocked by the old JsOnDispose, nor is every frame by the old JsOnUpdate.
TEST_F(JsManagerTest, CallbacksOfADisposedEnvironmentAreKeptButNotCalled) {
  Write("bundle.js", R"(
    const manager = native.JsManager.Instance;
    if (!manager.JsOnDispose) {
      manager.JsOnDispose = () => console.log('first disposed');
      manager.JsOnUpdate = () => {};
      manager.JsOnApplicationQuit = () => console.log('first quit');
    }
  )");
  StartContent();
  ASSERT_FALSE(StartGame().IsFaulted());
  Manager().Dispose();
  EXPECT_EQ(Manager().GetJsEnv(), nullptr);
  EXPECT_TRUE(Manager().JsOnUpdate && Manager().JsOnDispose && Manager().JsOnApplicationQuit);

  ASSERT_FALSE(StartGame().IsFaulted());  // the second script sets none of its own
  Frames(2);
  engine_->Quit();
  EXPECT_EQ(CountLogs(LogType::Log, "first disposed"), 1u);
  EXPECT_EQ(CountLogs(LogType::Log, "first quit"), 0u);
  EXPECT_TRUE(log_.Texts(LogType::Exception).empty());
}

}  // namespace
}  // namespace keelson::testing
