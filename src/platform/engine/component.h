#pragma once
// A component: behaviour attached to a scene object. The engine calls its hooks on the main thread:
//   OnCreate     once, when it is added (or its scene is built)
//   OnEnable     when it becomes active and enabled; OnDisable when it stops being so
//   OnStart      once, before its first OnFrame
//   OnFrame      every frame while active and enabled (the frame phase); OnLateFrame in the late frame
//                phase, after every OnFrame and routine of the frame
//   OnDestroy    when it is destroyed (after OnDisable)
//   OnApplicationQuit  when the application quits
// A hook that throws is caught: the engine logs the failure as an exception and goes on. While active
// and enabled a component is a member of every system that takes its kind (see system.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/engine_object.h"
#include "platform/engine/handle.h"
#include "platform/engine/system.h"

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
  friend class FrameCallbacks;
  friend class LateFrameCallbacks;
  friend void detail::MoveMembership(Component&, const System&, size_t);

  // The per-frame hooks a component's type declares, worked out when it is added: the frame walks
  // leave out components of types that declare neither (a sprite renderer). An override that
  // SceneObject cannot name (private or protected) counts as declared.
  enum FrameHooks : uint8_t { kOnFrame = 1, kOnLateFrame = 2 };
  template <class T>
  static constexpr uint8_t FrameHooksOf() {
    uint8_t hooks = kOnFrame | kOnLateFrame;
    if constexpr (requires { &T::OnFrame; })
      if (std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>) hooks &= ~kOnFrame;
    if constexpr (requires { &T::OnLateFrame; })
      if (std::is_same_v<decltype(&T::OnLateFrame), decltype(&Component::OnLateFrame)>)
        hooks &= ~kOnLateFrame;
    return hooks;
  }
  // Calls a hook, logging a failure instead of letting it escape.
  template <class F>
  void Guard(const char* hook, F&& call);
  void RefreshActivation();
  void JoinSystems();
  void LeaveSystems();
  // Disable, routines stopped, OnDestroy: everything short of freeing it.
  void EndLife();

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;
  bool started_ = false;
  bool created_ = false;
  bool destroyPending_ = false;
  uint8_t frameHooks_ = kOnFrame | kOnLateFrame;
  struct Membership {
    System* system;
    size_t slot;
  };
  std::vector<Membership> memberships_;  // while active and enabled
};

}  // namespace keelson::engine
