/*
 * Checks how a panel component on a scene object puts a packaged UI component on the stage's root.
 * The fixture adds the stage to the engine and registers a small package; a test then sets a URL
 * and reads the result from the panel, the root or the log. Setting the URL acts at once, so no
 * frames are stepped. The registry is process-wide and must be emptied after each test.
 */
#include "platform/ui/ui_panel.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_object.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_stage.h"
#include "support/engine_fixture.h"
#include "ui_test_support.h"

namespace keelson::ui {
namespace {

// The image gives the tests an address that exists but leads to no component, next to one that
// leads nowhere.
const char* kPackage = R"({"id": "pk000001", "name": "Main", "items": [
  {"id": "cmp001", "type": "component", "name": "Screen", "width": 640, "height": 1386},
  {"id": "img001", "type": "image", "name": "logo", "file": "logo.png"}]})";

class UiPanelTest : public keelson::testing::EngineTest {
 protected:
  void SetUp() override {
    stage_ = &UiStage::AddTo(*engine_);
    PackageRegistry::Main().AddPackage(testing::Bytes(kPackage), "", nullptr);
  }
  void TearDown() override { PackageRegistry::Main().RemoveAll(); }
  UiStage* stage_ = nullptr;
};

TEST_F(UiPanelTest, ShowsItsComponentWhileActiveAndEnabled) {
  auto& object = engine::SceneObject::Create("launch");
  auto& panel = object.AddComponent<UiPanel>();
  EXPECT_EQ(panel.Ui(), nullptr);
  panel.SetUrl("ui://pk000001cmp001");
  ASSERT_NE(panel.Ui(), nullptr);
  EXPECT_EQ(panel.Ui()->Name(), "Screen");
  Root& root = stage_->GetRoot();
  EXPECT_EQ(panel.Ui()->Parent(), &root);
  ui::Component* shown = panel.Ui();
  panel.SetEnabled(false);
  // The raw pointer is still read after disabling, so the panel must keep the detached component
  // alive and not destroy it.
  EXPECT_EQ(shown->Parent(), nullptr);
  panel.SetEnabled(true);
  EXPECT_EQ(panel.Ui(), shown);  // built once
  EXPECT_EQ(root.NumChildren(), 1u);
  panel.DestroyImmediate();
  EXPECT_EQ(root.NumChildren(), 0u);
}

TEST_F(UiPanelTest, AnAddressWithoutAComponentIsNamedInTheLog) {
  auto& panel = engine::SceneObject::Create("launch").AddComponent<UiPanel>();
  for (const char* url : {"ui://pk000001img001", "ui://pk000001zzzzzz"}) {
    panel.SetUrl(url);
    EXPECT_EQ(panel.Ui(), nullptr);
  }
  EXPECT_EQ(log_.Texts(engine::LogType::Warning),
            (std::vector<std::string>{"UI panel: no UI component at ui://pk000001img001",
                                      "UI panel: no UI component at ui://pk000001zzzzzz"}));
}

}  // namespace
}  // namespace keelson::ui
