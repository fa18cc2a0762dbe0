#pragma once
// The engine's tweens: one runner, updated in the Frame phase after the components' OnFrame, so a
// tween started by a component this frame moves from the next frame on. The system added to an
// engine is the one Active() answers (scripts and the UI start their tweens there) until it goes.
#include "platform/engine/system.h"
#include "platform/tween/tween.h"

namespace keelson::engine {
class Engine;
}

namespace keelson::tween {

class TweenSystem final : public engine::System {
 public:
  TweenSystem();
  ~TweenSystem() override;
  // Adds a tween system to the Frame phase of `engine`.
  static TweenSystem& AddTo(engine::Engine& engine);
  // The live system, added to `engine` first when none is.
  static TweenSystem& Ensure(engine::Engine& engine);
  // The live system's runner; null when none is.
  static TweenRunner* Active();

  TweenRunner& Runner() { return runner_; }
  engine::SystemPlace Place() const override { return {"Tweens"}; }
  void Run(const engine::PhaseStep& step) override;

 private:
  TweenRunner runner_;
};

}  // namespace keelson::tween
