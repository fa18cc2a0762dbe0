#include "platform/ui/ui_stage.h"

#include "platform/engine/engine.h"
#include "platform/tween/tween_system.h"

namespace keelson::ui {
namespace {

UiStage* g_active = nullptr;

// One system per phase the UI works in; each calls one step of the stage.
class StageSystem final : public engine::System {
 public:
  StageSystem(std::shared_ptr<UiStage> stage, engine::Phase phase)
      : stage_(std::move(stage)), phase_(phase) {}
  void Run(const engine::PhaseStep& step) override {
    switch (phase_) {
      case engine::Phase::Input:
        stage_->DispatchInput();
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

UiStage::UiStage() : root_(std::make_shared<Root>()) { g_active = this; }

UiStage::~UiStage() {
  if (g_active == this) g_active = nullptr;
}

UiStage* UiStage::Active() { return g_active; }

UiStage& UiStage::AddTo(engine::Engine& engine) {
  if (!tween::TweenSystem::Active()) tween::TweenSystem::AddTo(engine);
  auto stage = std::make_shared<UiStage>();
  for (auto phase : {engine::Phase::Input, engine::Phase::LateFrame, engine::Phase::Render})
    engine.AddSystem(std::make_unique<StageSystem>(stage, phase), phase);
  return *stage;
}

void UiStage::QueueTouch(TouchPhase phase, int32_t touchId, engine::Vector2 screen) {
  queue_.push_back({phase, touchId, screen});
}

void UiStage::DispatchInput() {
  auto queue = std::move(queue_);
  queue_.clear();
  for (const auto& t : queue) root_->Touch(t.phase, t.id, t.at);
}

}  // namespace keelson::ui
