#pragma once
// An engine with the UI stage, the host's launch packages registered from the source tree, and a
// content system over a folder of the test's own.
#include <gtest/gtest.h>

#include "fixtures/content_fixture.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_stage.h"
#include "shell/boot/launch_scene.h"

namespace keelson::testing {

class BootTest : public ContentTest {
 protected:
  void SetUp() override {
    stage_ = &ui::UiStage::AddTo(*engine_);
    Keelson::RegisterLaunchPackages(KEELSON_LAUNCH_UI_DIR);
  }
  void TearDown() override {
    ui::PackageRegistry::Main().RemoveAll();
    ui::PackageRegistry::Main().SetUnloadContentOnRemove(true);  // the game start turns it off
    assets::ContentSystem::Uninstall();
  }

  // The boot reaches the content system as the host's code does: the installed one.
  void StartContent(std::filesystem::path content, std::string serverUrl = "", std::string trustedKey = "",
                    assets::HttpSettings http = {}) {
    assets::ContentSettings settings;
    settings.http = std::move(http);
    settings.contentPath = std::move(content);
    settings.serverUrl = std::move(serverUrl);
    settings.trustedPublicKeyPem = std::move(trustedKey);
    settings.cacheFolder = temp_ / "cache";
    assets::ContentSystem::Install(std::make_unique<assets::ContentSystem>(std::move(settings)));
  }
  assets::ContentSystem& Content() { return assets::ContentSystem::Current(); }

  // An object with a UI panel showing `url` and a component T.
  template <class T>
  T& PanelObject(const char* name, const std::string& url) {
    auto& object = engine::SceneObject::Create(name);
    object.AddComponent<ui::UiPanel>().SetUrl(url);
    return object.AddComponent<T>();
  }

  ui::UiStage* stage_ = nullptr;
};

}  // namespace keelson::testing
