/*
 * Builds the component at the panel's address when it is first needed and puts it on the active
 * stage's root or takes it off as the panel is enabled and disabled.
 */
#include "platform/ui/ui_panel.h"

#include "platform/engine/engine_log.h"
#include "platform/ui/factory.h"
#include "platform/ui/ui_stage.h"

namespace keelson::ui {

void UiPanel::SetUrl(std::string url) {
  if (url == url_) return;
  url_ = std::move(url);
  if (ui_) ui_->RemoveFromParent();
  ui_ = nullptr;
  if (IsActiveAndEnabled()) Show();
}

void UiPanel::Build() {
  if (ui_ || url_.empty()) return;
  // An object of another kind also gives null, and the next Show tries again.
  ui_ = std::dynamic_pointer_cast<ui::Component>(CreateObjectFromUrl(url_));
  if (!ui_) engine::EngineLog::Warning("UI panel: no UI component at " + url_);
}

void UiPanel::Show() {
  Build();
  UiStage* stage = UiStage::Active();
  if (ui_ && stage && ui_->Parent() != &stage->GetRoot()) stage->GetRoot().AddChild(ui_);
}

void UiPanel::OnEnable() { Show(); }

void UiPanel::OnDisable() {
  // The component is kept, so enabling the panel again shows the same one with its state.
  if (ui_) ui_->RemoveFromParent();
}

void UiPanel::OnDestroy() {
  if (ui_) ui_->RemoveFromParent();
  ui_ = nullptr;
}

}  // namespace keelson::ui
