#include "shell/boot/ui_notice_win.h"

#include <stdexcept>

#include "platform/engine/scene_object.h"
#include "platform/ui/ui_panel.h"

namespace ui = keelson::ui;

namespace {

template <class T>
std::shared_ptr<T> Child(ui::Component& view, const char* name) {
  ui::Object* child = view.GetChild(name);
  return child ? std::dynamic_pointer_cast<T>(child->shared_from_this()) : nullptr;
}

}  // namespace

UINoticeWin::UINoticeWin() = default;

void UINoticeWin::OnStart() {
  if (!_uiNoticeWinInst) _uiNoticeWinInst = keelson::engine::HandleOf(*this);
  auto* panel = Owner().GetComponent<ui::UiPanel>();
  ui::Component* view = panel ? panel->Ui() : nullptr;
  if (!view) return;
  _mainView = std::static_pointer_cast<ui::Component>(view->shared_from_this());
  gText = Child<ui::Object>(*_mainView, "noticeText");
  bakBtn = Child<ui::Button>(*_mainView, "backBtn");
  retryBtn = Child<ui::Button>(*_mainView, "retryBtn");
  okBtn = Child<ui::Button>(*_mainView, "okBtn");
  _mainView->SetVisible(false);
}

void UINoticeWin::SetLastClickIndex(int value) {
  // A later answer to a show already answered leaves the signal as it is.
  if (value != -1) tcs.TrySetResult(true);
  _lastClickIndex = value;
}

void UINoticeWin::ShowOneButton(const std::string& msg, const std::string& btnText,
                                std::function<void()> okClick) {
  if (!_mainView) return;
  _mainView->SetVisible(true);
  _lastClickIndex = -1;
  // A fresh signal for this show: the answer to an earlier one does not answer this. Whoever still
  // waits for an earlier show hears false: it was replaced before it was answered.
  tcs.TrySetResult(false);
  tcs = keelson::engine::TaskSource<bool>();
  if (gText) gText->SetText(msg);
  if (okBtn) {
    okBtn->SetTitle(btnText);
    if (hasOkListener_) okBtn->Off(ui::kClick, okListener_);
    const auto self = keelson::engine::HandleOf(*this);
    okListener_ = okBtn->OnClick([self, okClick = std::move(okClick)](const auto&) {
      UINoticeWin* dialog = self.Get();
      if (!dialog) return;
      dialog->SetLastClickIndex(kOkIndex);
      if (okClick) okClick();
    });
    hasOkListener_ = true;
  }
}

void UINoticeWin::Hide() {
  if (!_mainView)
    throw std::logic_error("UINoticeWin.Hide: the dialog has no view (no UI component at " +
                           std::string(URL) + ")");
  _mainView->SetVisible(false);
}
