#pragma once
// The engine's private state, shared by its implementation files.
#include <chrono>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/routine_runner.h"

namespace keelson::engine {

struct Engine::State {
  int64_t frameCount = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  double gameTime = 0;
  bool quitDone = false;
  bool inFrame = false;

  std::vector<std::unique_ptr<Scene>> scenes;  // persistent scene first
  Scene* persistent = nullptr;
  Scene* active = nullptr;

  std::vector<Component*> updateList;  // null where a component left; compacted after each frame
  size_t updateHoles = 0;
  std::vector<Handle<Component>> startQueue;
  std::vector<Handle<SceneObject>> pendingObjectDestroys;
  std::vector<Handle<Component>> pendingComponentDestroys;

  RoutineRunner routines;
};

inline Engine::State& EngineState() { return *Engine::Current().state_; }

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
