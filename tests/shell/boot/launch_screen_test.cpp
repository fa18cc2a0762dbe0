// The launch page and the notice dialog as the host's own packages draw them, headless, against a
// golden picture: the page updating with its bar half full, the download prompt over it.
#include <gtest/gtest.h>

#include "platform/render/render_fixture.h"
#include "platform/ui/factory.h"
#include "platform/ui/package.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_stage.h"
#include "platform/ui/widgets.h"
#include "shell/boot/launch_page.h"
#include "shell/boot/launch_scene.h"
#include "shell/boot/ui_notice_win.h"

namespace {

namespace ui = keelson::ui;

class LaunchScreen : public keelson::testing::RenderTest {
 protected:
  LaunchScreen() {
    stage_ = &ui::UiStage::AddTo(*engine_);
    ui::AddUiLayer(*engine_, *stage_);
    AddCamera();
    ui::PackageRegistry::Main().RemoveAll();
    Keelson::RegisterLaunchPackages(KEELSON_LAUNCH_UI_DIR);
    // 640 design units across 64 pixels; the views moved up so that the middle of the screen shows.
    stage_->GetRoot().SetContentScale(640, 640, kSize, kSize);
  }
  ~LaunchScreen() override { ui::PackageRegistry::Main().RemoveAll(); }

  std::shared_ptr<ui::Component> Show(const char* url) {
    auto view = std::dynamic_pointer_cast<ui::Component>(ui::CreateObjectFromUrl(url));
    EXPECT_NE(view, nullptr) << url;
    view->SetPosition(0, -600);
    stage_->GetRoot().AddChild(view);
    return view;
  }

  ui::UiStage* stage_;
};

TEST_F(LaunchScreen, TheUpdatingPageWithTheDownloadPromptMatchesTheGolden) {
  auto page = Show(LaunchPage::URL);
  page->GetController("state")->SetSelectedPage("Updating");
  for (const char* hidden : {"text_UpdateSize", "text_UpdateBtn", "updateTxt"})
    page->GetChild(hidden)->SetVisible(false);
  static_cast<ui::ProgressBar*>(page->GetChild("updateProgress"))->SetValue(50);
  auto notice = Show(UINoticeWin::URL);
  notice->GetChild("noticeText")->SetText("A content update of 1.5 MiB is ready.");
  static_cast<ui::Button*>(notice->GetChild("okBtn"))->SetTitle("Download");
  ExpectGolden("launch_notice", Draw(), 8);
}

}  // namespace
