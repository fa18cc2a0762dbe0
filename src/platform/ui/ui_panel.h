#pragma once
// A scene component that shows a UI component by "ui://" address on the active stage's root: built
// from the package when first enabled with an address (the package must be registered by then),
// on the root while the panel is active and enabled, off it otherwise, and dropped with the panel.
// Ui() is null until it is built, and stays null for an address with no component behind it, which
// the panel writes to the engine log as a warning. Main thread only.
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/ui/component.h"

namespace keelson::ui {

class UiPanel : public engine::Component {
 public:
  const std::string& Url() const { return url_; }
  // A new address rebuilds the component (when enabled) in place of the old one.
  void SetUrl(std::string url);
  static constexpr auto kFields =
      engine::Fields(engine::Field("url", &UiPanel::Url, &UiPanel::SetUrl, "The \"ui://\" address shown"));
  ui::Component* Ui() const { return ui_.get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Build();
  void Show();

  std::string url_;
  std::shared_ptr<ui::Component> ui_;
};

}  // namespace keelson::ui
