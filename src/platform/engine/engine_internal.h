#pragma once
// The engine's private state, shared by its implementation files.
#include <array>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/routine_runner.h"

namespace keelson::engine {

struct AddedSystem {
  std::unique_ptr<System> system;
  SystemPlace place;
  size_t added;  // the order of adding, for systems of one name
};

struct AddedLayer {
  std::unique_ptr<ScreenLayer> layer;
  ScreenLayerPlace place;
};

struct Engine::State {
  // Declared first, destroyed last: components leave their systems as the objects go. Each phase in
  // its running order once sorted.
  std::array<std::vector<AddedSystem>, kPhaseCount> phases;
  std::array<bool, kPhaseCount> unsorted{};
  bool anyUnsorted = false;
  size_t systemsAdded = 0;
  std::unordered_map<std::type_index, std::vector<System*>> systemsByType;  // filled as types appear
  // Bottom first; `layerOrder` holds the same layers.
  std::vector<AddedLayer> layers;
  std::vector<ScreenLayer*> layerOrder;
  std::unordered_map<uint32_t, std::unique_ptr<SceneObject>> objects;

  int64_t frameCount = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  double gameTime = 0;
  float fixedDeltaTime = 0.02f;
  int32_t maxFixedSteps = 8;
  double fixedTimeOwed = 0;  // game time not yet covered by fixed steps
  bool quitDone = false;

  std::vector<std::unique_ptr<Scene>> scenes;  // persistent scene first
  Scene* persistent = nullptr;
  Scene* active = nullptr;

  std::vector<Handle<Component>> startQueue;
  std::vector<Handle<SceneObject>> pendingObjectDestroys;
  std::vector<Handle<Component>> pendingComponentDestroys;

  RoutineRunner routines;
};

inline Engine::State& EngineState() { return *Engine::Current().state_; }

// The systems that components of this one's dynamic type join.
const std::vector<System*>& SystemsFor(const Component& component);
// The frame and late-frame callbacks, the routines and the particles, in their phases.
void AddBuiltinSystems(Engine& engine);
// Moves the particle emitters' particles (particle_emitter.cpp).
std::unique_ptr<System> MakeParticleSimulation();
// Tells every system of every phase.
void NotifySceneLoaded(Scene& scene);
void NotifySceneUnloaded(Scene& scene);

void LogHookFailure(const char* hook, const Component& component, const char* what);

// Calls a component hook; a failure is logged as an exception and goes no further.
template <class F>
void Component::Guard(const char* hook, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    LogHookFailure(hook, *this, e.what());
  } catch (...) {
    LogHookFailure(hook, *this, "an unknown error");
  }
}

}  // namespace keelson::engine
