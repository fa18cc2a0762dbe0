/*
 * Keeps a component's hooks, system memberships and routines in step with whether it is active.
 * RefreshActivation compares the state wanted now with the one last recorded and fires hooks only
 * for the difference; EndLife winds the same state down for good. Hooks go through Guard, so one
 * that throws does not cut the transition short. Destroy only queues a handle, which the engine
 * takes up at the end of its frame.
 */
#include "platform/engine/component.h"

#include <exception>
#include <stdexcept>

#include "platform/engine/engine_internal.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

void LogHookFailure(const char* hook, const Component& component, const char* what) {
  EngineLog::Exception(std::string(hook) + " of " + SimpleTypeName(typeid(component)) + " on \"" +
                       component.Owner().Name() + "\" failed: " + what);
}

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  RefreshActivation();
}

// Brings the hooks in line with whether this component now counts as active.
void Component::RefreshActivation() {
  auto& state = EngineState();
  const bool objectActive = owner_->ActiveInHierarchy();
  if (objectActive && !created_) {
    // Set before the hook, so a call that re-enters here cannot run OnCreate twice.
    created_ = true;
    Guard("OnCreate", [&] { OnCreate(); });
  }
  // enabled_ is read after OnCreate, so a component that disables itself there gets no OnEnable.
  const bool now = objectActive && enabled_ && created_;
  if (now == activeAndEnabled_) {
    // A component disabled earlier may still have routines running; they stop only once its object
    // goes inactive.
    if (!owner_->ActiveInHierarchy()) state.routines.StopAll(*this);
    return;
  }
  activeAndEnabled_ = now;
  if (now) {
    JoinSystems();
    // Disabling and enabling again before the start queues a second handle; the engine checks
    // started_, so OnStart still runs once.
    if (!started_) state.startQueue.push_back(GetHandle());
    Guard("OnEnable", [&] { OnEnable(); });
  } else {
    LeaveSystems();
    if (!owner_->ActiveInHierarchy()) state.routines.StopAll(*this);
    Guard("OnDisable", [&] { OnDisable(); });
  }
}

void Component::JoinSystems() {
  for (System* system : SystemsFor(*this)) memberships_.push_back({system, system->Join(*this)});
}

void Component::LeaveSystems() {
  for (const Membership& m : memberships_) m.system->Leave(m.slot);
  memberships_.clear();
}

void detail::MoveMembership(Component& member, const System& system, size_t slot) {
  // Without the new slot number, a later LeaveSystems would give up another member's place.
  for (Component::Membership& m : member.memberships_)
    if (m.system == &system) m.slot = slot;
}

std::shared_ptr<RoutineHandle> Component::StartRoutine(std::shared_ptr<Routine> routine) {
  if (!routine) throw std::invalid_argument("StartRoutine: the routine is null");
  if (!owner_->ActiveInHierarchy())
    throw std::runtime_error("StartRoutine: \"" + owner_->Name() + "\" is inactive, so " +
                             routine->TypeName() + " cannot start");
  return EngineState().routines.Start(*this, std::move(routine));
}

void Component::StopRoutine(const std::shared_ptr<RoutineHandle>& handle) { EngineState().routines.Stop(handle); }

void Component::StopAllRoutines() { EngineState().routines.StopAll(*this); }

void Component::Destroy() {
  if (destroyPending_) return;
  destroyPending_ = true;
  EngineState().pendingComponentDestroys.push_back(GetHandle());
}

void Component::DestroyImmediate() { owner_->DestroyComponent(*this); }

}  // namespace keelson::engine

namespace keelson::engine {

void Component::EndLife() {
  auto& state = EngineState();
  if (activeAndEnabled_) {
    activeAndEnabled_ = false;
    LeaveSystems();
    Guard("OnDisable", [&] { OnDisable(); });
  }
  state.routines.StopAll(*this);
  // A component whose OnCreate never ran gets no OnDestroy either.
  if (created_) {
    created_ = false;
    Guard("OnDestroy", [&] { OnDestroy(); });
  }
}

}  // namespace keelson::engine
