/*
 * Ties one UI root to the engine's frame. AddTo registers three systems that share the stage, and
 * each runs one step: input routing, then layout, then the draw list. Input stays off until a
 * screen height is given.
 */
#include "platform/ui/ui_stage.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/input_event_system.h"
#include "platform/tween/tween_system.h"

namespace keelson::ui {
namespace {

UiStage* g_active = nullptr;

// One system per phase the UI works in; each calls one step of the stage.
class StageSystem final : public engine::System {
 public:
  StageSystem(std::shared_ptr<UiStage> stage, engine::Phase phase)
      : stage_(std::move(stage)), phase_(phase) {}
  engine::SystemPlace Place() const override {
    switch (phase_) {
      case engine::Phase::Input: return {"UI input"};
      case engine::Phase::LateFrame: return {"UI layout"};
      default: return {"UI draw list"};
    }
  }
  void Run(const engine::PhaseStep& step) override {
    switch (phase_) {
      case engine::Phase::Input:
        stage_->RouteInput();
        break;
      case engine::Phase::LateFrame:
        stage_->Layout(step.deltaTime);
        break;
      default:
        stage_->BuildDrawList();
        break;
    }
  }

 private:
  std::shared_ptr<UiStage> stage_;
  engine::Phase phase_;
};

}  // namespace

// The newest stage takes over as the active one, even while older ones still live.
UiStage::UiStage() : root_(std::make_shared<Root>()) { g_active = this; }

// Only the active stage clears the pointer, so destroying an older one leaves the newer in place.
// An earlier stage does not become active again.
UiStage::~UiStage() {
  if (g_active == this) g_active = nullptr;
}

UiStage* UiStage::Active() { return g_active; }

UiStage& UiStage::AddTo(engine::Engine& engine) {
  tween::TweenSystem::Ensure(engine);
  auto stage = std::make_shared<UiStage>();
  // Each system holds a share of the stage, which keeps the returned reference valid while the
  // engine holds them.
  for (auto phase : {engine::Phase::Input, engine::Phase::LateFrame, engine::Phase::Render})
    engine.AddSystem(std::make_unique<StageSystem>(stage, phase), phase);
  return *stage;
}

void UiStage::RouteInput() {
  if (screenHeight_ < 0) return;
  const bool pointer = engine::InputEventSystem::PointerInputOn();
  for (const engine::InputEvent& event : engine::Input::FrameEvents()) {
    if (const auto* t = std::get_if<engine::TouchEvent>(&event)) {
      if (!pointer) continue;
      // Flips y from bottom-up to top-down: on a screen 1080 high, a touch at y 1000 reaches the
      // root at 80.
      root_->Touch(t->phase, t->id, {t->position.x, screenHeight_ - t->position.y});
      // Asked after Touch, since the root decides there whether it takes the touch.
      if (t->phase == engine::TouchPhase::Began && root_->TookTouch(t->id)) engine::Input::MarkOverUI(t->id);
    } else if (const auto* k = std::get_if<engine::KeyEvent>(&event)) {
      if (k->down) root_->KeyDown(k->key);
    } else {
      root_->TextInput(std::get<engine::TextEvent>(event).text);
    }
  }
}

}  // namespace keelson::ui
