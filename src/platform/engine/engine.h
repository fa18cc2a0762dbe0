#pragma once
// The engine: owns the scenes and their objects, the frame loop, its systems, the screen layers and
// the routine runner.
// One engine exists at a time; the host creates it on the main thread and drives it. A frame:
//   1. time advances; 2. the main thread's synchronization context is drained;
//   3. OnStart of components that have not started;
//   4. the phases in order, each running its systems (see system.h): input, fixed step, frame (OnFrame
//      of every active component, then the routines), late frame (OnLateFrame), render, present;
//   5. deferred destructions; 6. the frame counter advances.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen_layer.h"
#include "platform/engine/system.h"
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

  // Adds a system to `phase`, at the place it names (system.h). Active components it accepts join at
  // once, and it hears of every loaded scene. Systems live as long as the engine. The phase is sorted
  // before its next run; a place naming a system the phase does not hold, or places that order
  // systems in a cycle, make that frame throw std::logic_error naming them.
  System& AddSystem(std::unique_ptr<System> system, Phase phase);
  template <class T>
  T& AddSystem(std::unique_ptr<T> system, Phase phase) {
    T& ref = *system;
    AddSystem(std::unique_ptr<System>(std::move(system)), phase);
    return ref;
  }

  // Adds a layer to the screen, at the place it names (screen_layer.h).
  ScreenLayer& AddScreenLayer(std::unique_ptr<ScreenLayer> layer);
  template <class T>
  T& AddScreenLayer(std::unique_ptr<T> layer) {
    T& ref = *layer;
    AddScreenLayer(std::unique_ptr<ScreenLayer>(std::move(layer)));
    return ref;
  }
  // Bottom first.
  const std::vector<ScreenLayer*>& ScreenLayers() const;

  size_t ObjectCount() const;

  struct State;

 private:
  friend State& EngineState();
  void SortPhases();
  void RunPhase(Phase phase);
  std::unique_ptr<State> state_;
};

}  // namespace keelson::engine
