/*
 * Runs the first screen as a chain of coroutines: OnStart begins Wire, which resolves the UI parts
 * and awaits CheckUpdate, which awaits DownloadLocator for each locator in turn and finally starts
 * the game. The download handle is shared state: DownloadLocator sets it, while OnFrame and
 * CurrentDownload read its progress as the coroutine waits. Content errors are turned into a
 * message and the game still starts, whereas a missing piece of the launch UI throws out of the
 * chain and stops it before the game start.
 */
#include "shell/boot/launch_page.h"

#include <cstdio>
#include <stdexcept>

#include "content/content_host.h"
#include "content/resource_manager.h"
#include "platform/assets/content_system.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/find.h"
#include "platform/engine/preferences.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_panel.h"
#include "shell/boot/game_launch.h"
#include "shell/boot/ui_notice_win.h"

namespace ui = keelson::ui;
using keelson::assets::ContentError;
using keelson::assets::ContentSystem;
using keelson::assets::OperationStatus;
using keelson::engine::EngineLog;

namespace {

// Waits one second of game time, then hides the view (if the page still has one).
class HideLaunchPage final : public keelson::engine::Routine {
 public:
  explicit HideLaunchPage(std::weak_ptr<ui::Component> view) : view_(std::move(view)) {}
  bool MoveNext() override {
    // The first call returns true so that the engine waits on Current(); the second call, after
    // that wait, does the hiding and ends the routine.
    if (step_++ == 0) return true;
    if (auto view = view_.lock()) view->SetVisible(false);
    EngineLog::Info("LaunchPage: the launch page is hidden");
    return false;
  }
  keelson::engine::YieldValue Current() const override { return wait_; }
  std::string TypeName() const override { return "HideLaunchPage"; }

 private:
  // Weak, so a pending hide does not keep the view of a destroyed page alive.
  std::weak_ptr<ui::Component> view_;
  keelson::engine::YieldValue wait_ = std::make_shared<keelson::engine::WaitForSeconds>(1.0);
  int step_ = 0;
};

std::runtime_error Missing(const std::string& what) {
  return std::runtime_error("LaunchPage: the launch UI (" + std::string(LaunchPage::URL) + ") has no " +
                            what);
}

// A child of the wrong type fails the cast and is reported just like an absent one, so callers can
// use the result without a null check.
template <class T>
std::shared_ptr<T> Child(ui::Component& view, const char* name) {
  ui::Object* child = view.GetChild(name);
  auto typed = child ? std::dynamic_pointer_cast<T>(child->shared_from_this()) : nullptr;
  if (!typed) throw Missing(std::string("child \"") + name + "\"");
  return typed;
}

std::shared_ptr<ui::Controller> ControllerOf(ui::Component& view, const char* name) {
  ui::Controller* controller = view.GetController(name);
  if (!controller) throw Missing(std::string("controller \"") + name + "\"");
  return controller->shared_from_this();
}

}  // namespace

// Each factor is 1/1024, a power of two, so the scaling itself loses no precision; only the
// conversion to float and the seven printed digits round. 10,000,000 bytes gives "9.536743".
std::string MebibytesText(int64_t bytes) {
  const float mebibytes = static_cast<float>(bytes) * 0.0009765625f * 0.0009765625f;
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(mebibytes));
  return text;
}

std::string FormatUpdateSize(const std::string& templateText, const std::string& size) {
  std::string out;
  bool placed = false;
  for (size_t i = 0; i < templateText.size();) {
    // Near the end compare sees fewer than three characters and simply finds no match, so a
    // trailing "{0" is copied as plain text. The inserted size is not scanned again.
    if (templateText.compare(i, 3, "{0}") == 0) {
      out += size;
      placed = true;
      i += 3;
    } else {
      out += templateText[i++];
    }
  }
  if (!placed) {
    EngineLog::Warning("LaunchPage: the download prompt's template \"" + templateText +
                       "\" has no {0}; the size follows it");
    // "Download" with size "1.5" becomes "Download 1.5"; an empty template becomes "1.5" with no
    // leading blank.
    out += (out.empty() ? "" : " ") + size;
  }
  return out;
}

// The list is created on the first call and belongs to no page, so a front-end can subscribe
// before a launch page exists.
keelson::engine::CallbackList<UINoticeWin&>& LaunchPage::DownloadAsked() {
  static keelson::engine::CallbackList<UINoticeWin&> asked;
  return asked;
}

LaunchPage* LaunchPage::Existing() { return keelson::engine::FindActiveComponent<LaunchPage>(); }

void LaunchPage::OnStart() { boot_ = Wire(); }

// Everything CheckUpdate relies on is resolved before it is awaited, so a broken layout fails here
// and not halfway through a download. An unknown language page is the exception: it only logs a
// warning.
keelson::engine::Task<> LaunchPage::Wire() {
  auto* panel = Owner().GetComponent<ui::UiPanel>();
  ui::Component* view = panel ? panel->Ui() : nullptr;
  if (!view) throw std::runtime_error("LaunchPage: no launch UI: nothing shows " + std::string(URL));
  _mainView = std::static_pointer_cast<ui::Component>(view->shared_from_this());
  langCtr = ControllerOf(*_mainView, "lang");
  stateCtr = ControllerOf(*_mainView, "state");
  const std::string language = keelson::engine::Preferences::GetString(languageStoreKey, "");
  if (!langCtr->SetSelectedPage(language))
    EngineLog::Warning("LaunchPage: the language page \"" + language + "\" does not exist; the page stays");
  gTextField = Child<ui::Object>(*_mainView, "updateTxt");
  gProgress = Child<ui::ProgressBar>(*_mainView, "updateProgress");
  text_UpdateSize = Child<ui::Object>(*_mainView, "text_UpdateSize");
  text_UpdateBtn = Child<ui::Object>(*_mainView, "text_UpdateBtn");
  gProgress->SetVisible(false);
  gTextField->SetVisible(false);
  // These two stay hidden: they only carry the prompt's size template and its button caption,
  // which DownloadLocator reads.
  text_UpdateSize->SetVisible(false);
  text_UpdateBtn->SetVisible(false);
  co_await CheckUpdate();
}

void LaunchPage::SelectState(const char* page) {
  if (!stateCtr) throw Missing("controller \"state\"");
  if (!stateCtr->SetSelectedPage(page))
    throw Missing(std::string("page \"") + page + "\" of its controller \"state\"");
}

keelson::engine::Task<> LaunchPage::CheckUpdate() {
  SelectState("check");
  if (!co_await Keelson::ContentOpened()) throw std::runtime_error("its content could not be opened");

  // Three results are told apart below: a failure text, an empty optional when the check itself
  // failed, and a list of locators, which may be empty when nothing is new.
  std::optional<std::vector<keelson::assets::ResourceLocator>> locators;
  std::string failure;
  try {
    // The catalogs the check found are fetched and verified first; their locators say what to download.
    locators = co_await Keelson::ResourceManager::UpdateCatalogsFound();
  } catch (const ContentError& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    ShowFailure(failure);
  } else if (!locators) {
    EngineLog::Warning("Keelson: the content update check failed; the game runs on the content it has");
  } else if (!locators->empty()) {
    SelectState("Updating");
    gProgress->SetVisible(true);
    gProgress->SetValue(gProgress->Min());
    for (const auto& locator : *locators) {
      try {
        // Only ContentError is caught. The runtime_error for a missing notice dialog passes
        // through, so StartGame below is not reached in that case.
        co_await DownloadLocator(locator.Keys);
      } catch (const ContentError& e) {  // what is missing from the launch scene goes on up
        failure = e.what();
      }
      // The first failure ends the loop, so the player is not asked about the remaining locators.
      if (!failure.empty()) break;
    }
    if (failure.empty()) {
      UpdateFinish();
      EngineLog::Info("checkUpDatedata ok");
    } else {
      ShowFailure(failure);
    }
  } else {
    EngineLog::Info("checkUpDatedata ok");
  }
  StartGame();
}

// The keys are taken by value because a coroutine keeps its parameters across waits, where a
// reference could outlive the caller's list.
keelson::engine::Task<> LaunchPage::DownloadLocator(std::vector<std::string> keys) {
  ContentSystem& content = ContentSystem::Current();
  auto size = content.GetDownloadSizeAsync(keys);
  const int64_t bytes = co_await size;
  // Status and error are copied out before Release, because the handle is not to be read after it.
  // The download below follows the same order.
  const bool sized = size.Status() == OperationStatus::Succeeded;
  const std::string sizeError = sized ? "" : size.Error();
  content.Release(size);
  if (!sized) throw ContentError(sizeError);
  // Nothing to fetch means no prompt and no change to the bar.
  if (bytes <= 0) co_return;

  const std::string message = FormatUpdateSize(text_UpdateSize->Text(), MebibytesText(bytes));
  UINoticeWin* notice = UINoticeWin::Inst();
  if (!notice || !notice->MainView())
    throw std::runtime_error(
        "LaunchPage: a download is waiting for the player's answer, but there is no "
        "notice dialog (UINoticeWin with a UI at " +
        std::string(UINoticeWin::URL) + ")");
  const auto dialog = keelson::engine::HandleOf(*notice);
  notice->ShowOneButton(message, text_UpdateBtn->Text(), [dialog] {
    if (UINoticeWin* d = dialog.Get()) d->Hide();
  });
  // The task is taken before DownloadAsked runs, since a listener may answer at once or open
  // another notice. Either way the wait below concerns this show: true for its answer, false if it
  // was replaced.
  const keelson::engine::Task<bool> answer = notice->WaitForResponse();
  DownloadAsked().Invoke(*notice);
  if (!co_await answer)
    throw ContentError("the download prompt was replaced by another notice before it was answered");

  Keelson::ResourceManager::LogDownloadStart({std::string(), keys}, bytes);
  downloadBytes_ = bytes;
  // Kept in a member, not a local, so that OnFrame can move the bar while this coroutine is
  // suspended.
  downloadHandle = content.DownloadDependenciesAsync(keys, keelson::assets::MergeMode::Union, false);
  co_await downloadHandle;
  const bool downloaded = downloadHandle.Status() == OperationStatus::Succeeded;
  const std::string error = downloaded ? "" : downloadHandle.Error();
  content.Release(downloadHandle);
  downloadBytes_ = 0;
  if (!downloaded) throw ContentError(error);
  Keelson::ResourceManager::LogDownloadFinish();
}

// Only reports; starting the game is left to CheckUpdate, which goes on to StartGame afterwards.
void LaunchPage::ShowFailure(const std::string& what) {
  EngineLog::Error("Keelson: the content update failed: " + what + "; the game runs on the content it has");
  if (gTextField) {
    gTextField->SetText("Update failed: " + what);
    gTextField->SetVisible(true);
  }
}

void LaunchPage::UpdateFinish() { gProgress->SetValue(gProgress->Max()); }

// The state is switched first, so a missing "start" page throws before GameLaunch is created or
// run.
void LaunchPage::StartGame() {
  SelectState("start");
  GameLaunch::Instance()->StartGame();
}

// Does nothing unless a download handle is valid. On a bar from 0 to 100, a fraction of 0.25 sets
// the value to 25.
void LaunchPage::OnFrame(const keelson::engine::FrameStep&) {
  if (!downloadHandle.IsValid() || !gProgress) return;
  // The fraction complete, on the bar's own range.
  gProgress->SetValue(gProgress->Min() +
                      (gProgress->Max() - gProgress->Min()) * downloadHandle.PercentComplete());
}

LaunchPage::Download LaunchPage::CurrentDownload() const {
  if (!downloadHandle.IsValid()) return {};
  return {true, downloadBytes_, downloadHandle.PercentComplete()};
}

// The routine gets a weak reference to the view; if the view is gone after the second, it only
// logs.
void LaunchPage::HideLaunchPageAfter1S() { StartRoutine(std::make_shared<HideLaunchPage>(_mainView)); }
