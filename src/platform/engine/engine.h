#pragma once
// The engine: owns the scenes and their objects, the frame loop and the routine runner. One engine
// exists at a time; the host creates it on the main thread and drives it. A frame:
//   1. time advances; 2. the main thread's synchronization context is drained;
//   3. OnStart of components that have not started; 4. OnFrame of every active component;
//   5. routines resume; 6. OnLateFrame; 7. deferred destructions; 8. the frame counter advances.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace keelson::engine {

struct RunOptions {
  std::optional<int64_t> maxFrames;  // stop after this many frames (exit code 0)
  double framesPerSecond = 60;       // 0: as fast as possible
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool Exists();

  // One frame. `deltaSeconds` is the unscaled time the frame stands for.
  void Step(double deltaSeconds);
  // Runs frames until a quit request (or maxFrames), then quits; returns the exit code.
  int Run(const RunOptions& options);
  // Application quit: the Quitting event, then every component's OnApplicationQuit. Once only.
  void Quit();

  size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneManager;
  friend class Time;
  friend class RoutineRunner;

  struct State;
  friend State& EngineState();
  std::unique_ptr<State> state_;
  std::unordered_map<uint32_t, std::unique_ptr<SceneObject>> objects_;
};

}  // namespace keelson::engine
