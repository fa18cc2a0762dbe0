#include "platform/ui/ui_stage.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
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
  if (inputToken_) engine::Input::Delivered().Unsubscribe(inputToken_);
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
  queue_.emplace_back(QueuedTouch{phase, touchId, screen});
}

void UiStage::TakeEngineInput(float screenHeight) {
  if (inputToken_) engine::Input::Delivered().Unsubscribe(inputToken_);
  // Delivered in the input phase before the stage's own system, so they reach the UI in that frame.
  inputToken_ = engine::Input::Delivered().Subscribe([this, screenHeight](const engine::InputEvent& event) {
    if (const auto* t = std::get_if<engine::TouchEvent>(&event)) {
      static constexpr TouchPhase kPhases[] = {TouchPhase::Begin, TouchPhase::Move, TouchPhase::End,
                                               TouchPhase::Cancel};
      QueueTouch(kPhases[static_cast<int>(t->phase)], t->id, {t->position.x, screenHeight - t->position.y});
    } else if (const auto* k = std::get_if<engine::KeyEvent>(&event)) {
      if (k->down) QueueKeyDown(k->key);
    } else if (const auto* text = std::get_if<engine::TextEvent>(&event)) {
      QueueText(text->text);
    }
  });
}

void UiStage::DispatchInput() {
  auto queue = std::move(queue_);
  queue_.clear();
  for (const auto& event : queue) {
    if (const auto* t = std::get_if<QueuedTouch>(&event))
      root_->Touch(t->phase, t->id, t->at);
    else if (const auto* k = std::get_if<QueuedKey>(&event))
      root_->KeyDown(k->key);
    else
      root_->TextInput(std::get<QueuedText>(event).text);
  }
}

}  // namespace keelson::ui
