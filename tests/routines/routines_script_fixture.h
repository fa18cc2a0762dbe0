#pragma once
// A script environment with the routines' types over a running engine. The shell's and the engine's
// own bindings are not part of this layer's tests, so the two types scripts need from them for a host
// component are registered here in small: "Engine.Component" and "Keelson.GlobalSceneBehavior" with
// its `Inst`.
#include <functional>
#include <memory>
#include <string>

#include "core/global_scene_behavior.h"
#include "js_test_support.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "routines/bindings.h"

namespace Keelson::testing {

struct GlobalHost {
  static keelson::engine::Component* Inst() { return GlobalSceneBehavior::Inst(); }
};

inline void RegisterHostTypes(keelson::js::TypeRegistry& registry) {
  keelson::js::AddType<keelson::engine::Component>(
      registry, "Engine.Component", [](keelson::js::ClassBuilder<keelson::engine::Component>&) {});
  keelson::js::AddType<GlobalHost>(
      registry, "Keelson.GlobalSceneBehavior",
      [](keelson::js::ClassBuilder<GlobalHost>& c) { c.property<&GlobalHost::Inst>("Inst"); });
}

inline void RegisterTestedTypes(keelson::js::TypeRegistry& registry) {
  RegisterRoutinesTypes(registry);
  RegisterHostTypes(registry);
}

// Ticks a script environment from inside the frame, before the frame's routines run, as the script
// host does: what a script starts in a frame runs its first step at once and resumes in the next.
class ScriptTicker final : public keelson::engine::Component {
 public:
  std::function<void()> tick;

 protected:
  void OnFrame(const keelson::engine::FrameStep&) override {
    if (tick) tick();
  }
};

class RoutinesScriptTest : public keelson::js::testing::ScriptTest {
 protected:
  static constexpr double kFrameSeconds = 1.0 / 60;

  RoutinesScriptTest() {
    keelson::engine::SceneObject::Create("script").AddComponent<ScriptTicker>().tick = [this] {
      now += kFrameSeconds * 1000;
      if (env && !env->IsDisposed()) Tick();
    };
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine_->Step(kFrameSeconds);
  }

  // Ends before the environment does, with every script routine it still holds.
  void TearDown() override { engine_.reset(); }

  std::unique_ptr<keelson::engine::Engine> engine_ = std::make_unique<keelson::engine::Engine>();
};

}  // namespace Keelson::testing
