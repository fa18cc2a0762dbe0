#pragma once
// UINoticeWin: the one-button notice dialog of the launch scene. It sits on a scene object with a UI
// panel that shows the component at URL; the first dialog that starts registers itself as Inst().
// ShowOneButton shows a message and arms a fresh answer signal; WaitForResponse waits for the answer
// to that show. Each show's click listener replaces the one before, so an earlier notice's action
// never runs for a later one. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/task.h"
#include "platform/ui/widgets.h"

class UINoticeWin : public keelson::engine::Component {
 public:
  static constexpr const char* URL = "ui://y4b7yuunpyg64q";
  // The answer of the confirming button.
  static constexpr int kOkIndex = 3;

  UINoticeWin();

  static UINoticeWin* Inst() { return _uiNoticeWinInst.Get(); }

  int LastClickIndex() const { return _lastClickIndex; }
  // Any value but -1 answers the current show.
  void SetLastClickIndex(int value);

  void ShowOneButton(const std::string& msg, const std::string& btnText, std::function<void()> okClick);
  // Throws std::logic_error when the dialog has no view.
  void Hide();
  // Completes with true once the current show is answered (at once when it already is), with false
  // when another show replaced it first.
  keelson::engine::Task<bool> WaitForResponse() const { return tcs.GetTask(); }

  keelson::ui::Component* MainView() const { return _mainView.get(); }
  keelson::ui::Button* OkButton() const { return okBtn.get(); }
  // What the shown notice says; empty before the first show.
  std::string Message() const { return gText ? gText->Text() : std::string(); }
  bool IsShowing() const { return _mainView && _mainView->Visible(); }

 protected:
  void OnStart() override;

 private:
  static inline keelson::engine::Handle<UINoticeWin> _uiNoticeWinInst;

  std::shared_ptr<keelson::ui::Component> _mainView;
  std::shared_ptr<keelson::ui::Object> gText;
  std::shared_ptr<keelson::ui::Button> bakBtn;
  std::shared_ptr<keelson::ui::Button> retryBtn;
  std::shared_ptr<keelson::ui::Button> okBtn;
  keelson::engine::TaskSource<bool> tcs;
  int _lastClickIndex = -1;
  uint64_t okListener_ = 0;
  bool hasOkListener_ = false;
};
