#pragma once
// LaunchPage: the first screen. Before the first frame it wires its UI (the panel's component at URL)
// and runs CheckUpdate: state "check", the content system's initialization and catalog check; when
// the check finds newer catalogs, state "Updating": they are downloaded and verified, and for each of
// their locators with bytes to fetch the notice dialog asks first and the bar shows the download;
// then state "start" and GameLaunch.StartGame. A download that fails is shown and logged as failed, and
// the game starts on the verified content it had. A launch UI without its view, controller or child,
// or a pending download without a notice dialog, fails the boot with a message naming what is missing.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "core/scene_singleton.h"
#include "platform/assets/operation.h"
#include "platform/engine/callback_list.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/task.h"
#include "platform/ui/widgets.h"

class UINoticeWin;

class LaunchPage : public SceneSingleton<LaunchPage> {
 public:
  static constexpr const char* URL = "ui://ynb47g4jpyg64t";
  std::string languageStoreKey = "languageStoreKey_launchPage";
  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("languageStoreKey", &LaunchPage::languageStoreKey,
                             "The stored-preferences key naming the page of the controller \"lang\""));

  // The page there is, never a new one.
  static LaunchPage* Existing();

  keelson::engine::Task<> CheckUpdate();
  void HideLaunchPageAfter1S();
  // The wiring and CheckUpdate that began before the first frame; invalid before then.
  const keelson::engine::Task<>& Boot() const { return boot_; }

  // The download under way, for a front-end that shows it elsewhere too (a terminal).
  struct Download {
    bool running = false;
    int64_t totalBytes = 0;
    float fraction = 0;
  };
  Download CurrentDownload() const;
  // The download question, once the notice dialog shows it: a front-end that answers for the player
  // (a terminal, --yes) answers this question alone, never a notice of the game's own.
  static keelson::engine::CallbackList<UINoticeWin&>& DownloadAsked();

  keelson::ui::Component* MainView() const { return _mainView.get(); }
  keelson::ui::ProgressBar* Progress() const { return gProgress.get(); }
  keelson::ui::Controller* StateController() const { return stateCtr.get(); }

 protected:
  void OnStart() override;
  void OnFrame(const keelson::engine::FrameStep& step) override;

 private:
  keelson::engine::Task<> Wire();
  void StartGame();
  void UpdateFinish();
  void SelectState(const char* page);
  void ShowFailure(const std::string& what);
  keelson::engine::Task<> DownloadLocator(std::vector<std::string> keys);

  std::shared_ptr<keelson::ui::Component> _mainView;
  std::shared_ptr<keelson::ui::Object> gTextField;
  std::shared_ptr<keelson::ui::ProgressBar> gProgress;
  keelson::assets::OperationHandle<void> downloadHandle;
  std::shared_ptr<keelson::ui::Object> text_UpdateSize;
  std::shared_ptr<keelson::ui::Object> text_UpdateBtn;
  std::shared_ptr<keelson::ui::Controller> langCtr;
  std::shared_ptr<keelson::ui::Controller> stateCtr;

  keelson::engine::Task<> boot_;
  int64_t downloadBytes_ = 0;
};

// The prompt's text: the template with every "{0}" replaced by the size. A template without "{0}"
// (content may carry a broken one) gets the size after it instead of failing the start.
std::string FormatUpdateSize(const std::string& templateText, const std::string& size);
// Mebibytes as the prompt shows them: at most 7 significant digits, "1.5" for 1 572 864 bytes.
std::string MebibytesText(int64_t bytes);
