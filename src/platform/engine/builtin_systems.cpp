// The engine's own systems: the components' per-frame hooks, the routines and the particles. The
// components whose type declares OnFrame are members of FrameCallbacks, those that declare OnLateFrame
// of LateFrameCallbacks, each in the order they joined; the others (renderers, say) cost no frame.
#include "platform/engine/engine_internal.h"

namespace keelson::engine {

class FrameCallbacks final : public ComponentSystem<Component> {
 public:
  // First in the frame phase: the game's own updates come before what reacts to them.
  SystemPlace Place() const override { return {"Component OnFrame", -100}; }
  void Run(const PhaseStep& step) override {
    const FrameStep frame{step.frame, step.deltaTime};
    ForEachMember([&](Component& c) {
      if (c.started_) c.Guard("OnFrame", [&] { c.OnFrame(frame); });
    });
  }

 private:
  bool Accepts(const Component& c) const override { return c.frameHooks_ & Component::kOnFrame; }
};

class LateFrameCallbacks final : public ComponentSystem<Component> {
 public:
  SystemPlace Place() const override { return {"Component OnLateFrame", -100}; }
  void Run(const PhaseStep& step) override {
    const FrameStep frame{step.frame, step.deltaTime};
    ForEachMember([&](Component& c) {
      if (c.started_) c.Guard("OnLateFrame", [&] { c.OnLateFrame(frame); });
    });
  }

 private:
  bool Accepts(const Component& c) const override { return c.frameHooks_ & Component::kOnLateFrame; }
};

namespace {

class RoutineResumer final : public System {
 public:
  SystemPlace Place() const override { return {"Routines", -100, {"Component OnFrame"}}; }
  void Run(const PhaseStep& step) override {
    State& s = EngineState();
    s.routines.Resume(step.frame, s.gameTime);
  }

 private:
  using State = Engine::State;
};

}  // namespace

void AddBuiltinSystems(Engine& engine) {
  engine.AddSystem(std::make_unique<FrameCallbacks>(), Phase::Frame);
  engine.AddSystem(std::make_unique<RoutineResumer>(), Phase::Frame);
  engine.AddSystem(MakeParticleSimulation(), Phase::Frame);
  engine.AddSystem(std::make_unique<LateFrameCallbacks>(), Phase::LateFrame);
}

}  // namespace keelson::engine
