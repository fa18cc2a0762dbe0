/*
 * The newest system built becomes the active one, which the static calls reach through one shared
 * pointer.
 */
#include "platform/tween/tween_system.h"

#include <memory>

#include "platform/engine/engine.h"

namespace keelson::tween {
namespace {
TweenSystem* g_active = nullptr;
}

TweenSystem::TweenSystem() { g_active = this; }

TweenSystem::~TweenSystem() {
  // A newer system may have taken the place since, and it stays active when this one goes.
  if (g_active == this) g_active = nullptr;
}

TweenSystem& TweenSystem::AddTo(engine::Engine& engine) {
  return engine.AddSystem(std::make_unique<TweenSystem>(), engine::Phase::Frame);
}

TweenSystem& TweenSystem::Ensure(engine::Engine& engine) { return g_active ? *g_active : AddTo(engine); }

TweenRunner* TweenSystem::Active() { return g_active ? &g_active->runner_ : nullptr; }

void TweenSystem::Run(const engine::PhaseStep& step) { runner_.Update(step.deltaTime); }

}  // namespace keelson::tween
