/*
 * Hands the stage's finished draw list to the engine as a screen layer and reports a drawing
 * failure in the log. The list is passed by address and not rebuilt here.
 */
#include "platform/ui/ui_layer.h"

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/ui/ui_stage.h"

namespace keelson::ui {
namespace {

class UiLayer final : public engine::ScreenLayer {
 public:
  explicit UiLayer(UiStage& stage) : stage_(stage) {}
  engine::ScreenLayerPlace Place() const override { return {"UI", kUiLayerSlot}; }
  engine::LayerFrame Frame(engine::ScreenSize, engine::TextMeasure&) override {
    return {&stage_.Drawn(), stage_.GetRoot().ContentScale()};
  }
  // A failure would likely repeat every frame, so the flag, never reset, lets one log line through
  // per layer.
  void DrawFailed(const std::exception& e) override {
    if (!failed_) engine::EngineLog::Error(std::string("UI: the screen could not be drawn: ") + e.what());
    failed_ = true;
  }

 private:
  UiStage& stage_;
  bool failed_ = false;  // said once
};

}  // namespace

engine::ScreenLayer& AddUiLayer(engine::Engine& engine, UiStage& stage) {
  return engine.AddScreenLayer(std::make_unique<UiLayer>(stage));
}

}  // namespace keelson::ui
