#pragma once
// A running engine with a content system over a content folder of the test's own, for the script
// host: write scripts, start the game, and read values back from the running script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/test_files.h"
#include "platform/assets/content_system.h"
#include "platform/engine/engine_log.h"
#include "script/js_manager.h"
#include "support/engine_fixture.h"
#include "support/frames_until.h"
#include "support/temp_dir.h"

namespace keelson::testing {

class ScriptHostTest : public EngineTest {
 protected:
  void TearDown() override {
    engine_.reset();  // the manager and its environment go with the engine's objects
    assets::ContentSystem::Uninstall();
  }

  std::filesystem::path Content() const { return temp_ / "content"; }
  void Write(const std::string& relative, std::string_view text) {
    WriteTestFile(Content() / relative, text);
  }

  void StartContent() {
    assets::ContentSettings settings;
    settings.contentPath = Content();
    settings.cacheFolder = temp_ / "cache";
    assets::ContentSystem::Install(std::make_unique<assets::ContentSystem>(std::move(settings)));
  }

  JsManager& Manager() { return *JsManager::Instance(); }

  // Runs frames until the task has finished.
  template <class T>
  void AwaitTask(const engine::Task<T>& task) {
    ASSERT_TRUE(FramesUntil([&] { Frames(1); }, [&] { return task.IsDone(); })) << "the task did not finish";
  }

  // StartGame, run to its end; the task for a look at its outcome.
  engine::Task<> StartGame() {
    engine::Task<> start = Manager().StartGame();
    AwaitTask(start);
    return start;
  }

  // String(expression) as the running script sees it.
  std::string Read(const std::string& expression) {
    log_.Clear();
    Manager().jsEnv->Evaluate("console.log('=' + String(" + expression + "))", "read");
    for (const std::string& text : log_.Texts(engine::LogType::Log))
      if (text.starts_with("=")) return text.substr(1);
    ADD_FAILURE() << "no value read for " << expression;
    return {};
  }

  // Log texts of one type that contain `part`.
  size_t CountLogs(engine::LogType type, const std::string& part) const {
    size_t n = 0;
    for (const std::string& text : log_.Texts(type))
      if (text.find(part) != std::string::npos) ++n;
    return n;
  }

  TempDir temp_;
};

}  // namespace keelson::testing
