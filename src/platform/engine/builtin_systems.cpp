// The engine's own systems: the components' per-frame hooks, the routines and the particles. Every component is a
// member of FrameCallbacks; the late-frame pass walks the same members.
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
  friend class LateFrameCallbacks;
};

class LateFrameCallbacks final : public System {
 public:
  explicit LateFrameCallbacks(FrameCallbacks& members) : members_(members) {}
  SystemPlace Place() const override { return {"Component OnLateFrame", -100}; }
  void Run(const PhaseStep& step) override {
    const FrameStep frame{step.frame, step.deltaTime};
    members_.ForEachMember([&](Component& c) {
      if (c.started_) c.Guard("OnLateFrame", [&] { c.OnLateFrame(frame); });
    });
  }

 private:
  FrameCallbacks& members_;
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
  auto& frame = engine.AddSystem(std::make_unique<FrameCallbacks>(), Phase::Frame);
  engine.AddSystem(std::make_unique<RoutineResumer>(), Phase::Frame);
  engine.AddSystem(MakeParticleSimulation(), Phase::Frame);
  engine.AddSystem(std::make_unique<LateFrameCallbacks>(frame), Phase::LateFrame);
}

}  // namespace keelson::engine
