// The launch page and the notice dialog as the host's own packages draw them, headless, against a
// golden picture: the page updating with its bar half full, the download prompt over it.
#include <gtest/gtest.h>

#include "platform/render/render_fixture.h"
#include "platform/engine/render_pipeline.h"
#include "platform/render/blur_grab_pass.h"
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

// The notice over a world of four colours, which the grab pass blurs behind it while the notice's
// backdrop samples it: across the edge between the lower two, each side shows some of the other.
TEST_F(LaunchScreen, TheNoticeShowsTheWorldBlurredBehindIt) {
  keelson::render::BlurGrabPass::Settings settings;
  settings.m_BlurAmount = {6, 6};
  settings.downsample = 2;
  settings.onlyWhileSampled = true;  // as the host runs it
  const auto blur = std::make_shared<keelson::render::BlurGrabPass>(settings);
  keelson::engine::RenderFeatures::Add(blur);
  AddSprite(keelson::testing::ImageTexture::Quadrants(kSize, {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffff00ff}),
            kSize / 2.0f, kSize / 2.0f);
  auto notice = Show(UINoticeWin::URL);
  notice->SetPosition(0, -480);  // the frame at the top, the world below it
  notice->GetChild("noticeText")->SetText("The harbour is closed.");
  Draw();  // the backdrop asks for the blurred world, which the next frame draws
  const auto frame = Draw();
  keelson::engine::RenderFeatures::Remove(*blur);
  const auto red = [&](int x, int y) { return int(PixelAt(frame, x, y) >> 24); };
  EXPECT_GT(red(31, 50), red(2, 50) + 10) << "the yellow right of the edge shows left of it";
  ExpectGolden("notice_blur", frame, 8);
}

}  // namespace
