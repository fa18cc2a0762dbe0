#pragma once
// A component: behaviour attached to a scene object. The engine calls its hooks on the main thread:
//   OnCreate     once, when it is added (or its scene is built)
//   OnEnable     when it becomes active and enabled; OnDisable when it stops being so
//   OnStart      once, before its first OnFrame
//   OnFrame      every frame while active and enabled; OnLateFrame after every OnFrame of the frame
//   OnDestroy    when it is destroyed (after OnDisable)
//   OnApplicationQuit  when the application quits
// A hook that throws is caught: the engine logs the failure as an exception and goes on.
#include <memory>
#include <string>

#include "platform/engine/application.h"
#include "platform/engine/engine_object.h"
#include "platform/engine/handle.h"

namespace keelson::engine {

class SceneObject;
class Routine;
class RoutineHandle;

struct FrameStep {
  int64_t frame;
  float deltaTime;
};

class Component : public EngineObject {
 public:
  Component() = default;
  ~Component() override;

  Handle<Component> GetHandle() const { return Handle<Component>(Id()); }
  SceneObject& Owner() const { return *owner_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return activeAndEnabled_; }

  // Runs the routine's first step now, then once per frame or after what it yields (see routine.h).
  // Throws when the component is not active.
  std::shared_ptr<RoutineHandle> StartRoutine(std::shared_ptr<Routine> routine);
  void StopRoutine(const std::shared_ptr<RoutineHandle>& handle);
  void StopAllRoutines();

  // Deferred destruction of this component alone (end of the frame).
  void Destroy();
  void DestroyImmediate();

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnFrame(const FrameStep&) {}
  virtual void OnLateFrame(const FrameStep&) {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit(const QuitInfo&) {}

 private:
  friend class SceneObject;
  friend class Engine;

  // Calls a hook, logging a failure instead of letting it escape.
  template <class F>
  void Guard(const char* hook, F&& call);
  void RefreshActivation();
  // Disable, routines stopped, OnDestroy: everything short of freeing it.
  void EndLife();

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;
  bool started_ = false;
  bool created_ = false;
  bool destroyPending_ = false;
  int32_t updateSlot_ = -1;  // index in the engine's update list while registered
};

}  // namespace keelson::engine
