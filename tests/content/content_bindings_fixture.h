#pragma once
// A script environment with the content types, an engine and a content system over a folder of the
// test's own. Run() evaluates the body of an async function and runs frames until its promise settles.
#include <filesystem>
#include <memory>
#include <string>

#include "content/bindings.h"
#include "fixtures/test_files.h"
#include "js_test_support.h"
#include "platform/assets/content_system.h"
#include "platform/engine/engine.h"
#include "platform/jsrt/binding.h"
#include "support/frames_until.h"
#include "support/temp_dir.h"

namespace Keelson::testing {

struct Outcome {
  bool resolved = false;
  std::string value;  // String(result), or the rejection's message
};

class ContentBindingsTest : public keelson::js::testing::ScriptTest {
 protected:
  void TearDown() override {
    env.reset();
    keelson::assets::ContentSystem::Uninstall();
  }

  void StartContent(std::filesystem::path content, std::string serverUrl = "", std::string trustedKey = "") {
    keelson::assets::ContentSettings settings;
    settings.contentPath = std::move(content);
    settings.serverUrl = std::move(serverUrl);
    settings.trustedPublicKeyPem = std::move(trustedKey);
    settings.cacheFolder = temp_ / "cache";
    keelson::assets::ContentSystem::Install(
        std::make_unique<keelson::assets::ContentSystem>(std::move(settings)));
  }
  keelson::assets::ContentSystem& Content() { return keelson::assets::ContentSystem::Current(); }

  std::filesystem::path Write(const std::string& relative, std::string_view contents) {
    return keelson::testing::WriteTestFile(temp_ / relative, contents);
  }

  void Frame() {
    engine_.Step(1.0 / 60);
    Tick();
  }

  // Runs `body` as the body of an async function until its promise settles.
  Outcome Run(const std::string& body) {
    Eval("var settled = undefined; (async () => {" + body +
         "\n})().then(v => { settled = [true, String(v)]; }, e => { settled = [false, String(e && "
         "e.message)]; });");
    if (!keelson::testing::FramesUntil([&] { Frame(); }, [&] { return Eval("settled !== undefined") == "true"; })) {
      ADD_FAILURE() << "the script's promise never settled";
      return {};
    }
    return {Eval("settled[0]") == "true", Eval("settled[1]")};
  }
  // The result of a body that must resolve.
  std::string Resolve(const std::string& body) {
    Outcome outcome = Run(body);
    EXPECT_TRUE(outcome.resolved) << "rejected: " << outcome.value;
    return outcome.value;
  }
  // The message of a body that must reject.
  std::string Reject(const std::string& body) {
    Outcome outcome = Run(body);
    EXPECT_FALSE(outcome.resolved) << "resolved with " << outcome.value;
    return outcome.value;
  }

  std::vector<std::string> Lines(keelson::engine::LogType type) const {
    std::vector<std::string> lines;
    for (const auto& m : log.OfType(type)) lines.push_back(m.message);
    return lines;
  }

  keelson::engine::Engine engine_;
  keelson::testing::TempDir temp_;
};

}  // namespace Keelson::testing
