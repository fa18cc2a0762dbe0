#pragma once
// Systems: the parts of the frame that layers own. A frame runs its phases in a fixed order:
//   Input      events reach the game before anything else of the frame
//   FixedStep  zero or more steps of a fixed length (Time::FixedDeltaTime), decoupled from the frame
//              rate; a slow frame catches up with at most Time::MaxFixedStepsPerFrame steps
//   Frame      the components' OnFrame, then the routines
//   LateFrame  the components' OnLateFrame
//   Render     drawing what the frame left behind
//   Present    handing the picture over
// Inside a phase the order is data: each system names its place (SystemPlace), and the engine sorts a
// phase once, before the first frame that runs it after a system was added. A system runs after
// those it names in `after` and before those in `before` (of the same phase); among systems free to
// go, the lower slot first, then by name, and systems of one name in the order they were added. The
// order of install calls decides nothing else. A system that throws is logged, naming it and the
// frame, and the frame goes on.
// A system that keeps components (ComponentSystem<T>) holds those of its kind that are active and
// enabled: they join when enabled and leave when disabled, so no phase looks for them in the scenes.
// Systems keep per-scene state through OnSceneLoaded and OnSceneUnloaded; a system added while scenes
// are loaded hears of each of them at once. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace keelson::engine {

class Component;
class Scene;
class System;
const std::vector<System*>& SystemsFor(const Component& component);

enum class Phase : uint8_t { Input, FixedStep, Frame, LateFrame, Render, Present };
inline constexpr size_t kPhaseCount = 6;
std::string_view PhaseName(Phase phase);

struct PhaseStep {
  Phase phase;
  int64_t frame;
  float deltaTime;       // the time this run stands for: the frame's, or one fixed step's
  float fixedDeltaTime;  // the length of a fixed step
};

struct SceneChange {
  Scene& scene;
};

struct SystemPlace {
  std::string name;  // readable, unique in its phase when others refer to it; the trace span's name
  int slot = 0;      // lower first, among systems no `after` or `before` orders
  std::vector<std::string> after = {};
  std::vector<std::string> before = {};
};

class System {
 public:
  virtual ~System() = default;
  virtual void Run(const PhaseStep& step) = 0;
  // Asked once, when the system is added. By default its type's name at slot 0.
  virtual SystemPlace Place() const;
  virtual void OnSceneLoaded(const SceneChange&) {}
  virtual void OnSceneUnloaded(const SceneChange&) {}

 private:
  friend class Component;
  friend class Engine;
  friend const std::vector<System*>& SystemsFor(const Component& component);
  // Whether components of this dynamic type join (asked once per type, not per frame).
  virtual bool Accepts(const Component&) const { return false; }
  // Returns the member's slot, which the engine hands back to Leave.
  virtual size_t Join(Component&) { return 0; }
  virtual void Leave(size_t) {}
  // End of the frame: the members that left are dropped, the others keep their order.
  virtual void Compact() {}
};

// The components of one kind (T and types derived from it), in the order they joined. A member that
// leaves during a frame reads as null until the frame ends; one that joins during a run is not part
// of that run.
template <class T>
class ComponentSystem : public System {
 protected:
  // Calls f(T&) for each member present when the call began.
  template <class F>
  void ForEachMember(F&& f) {
    const size_t count = members_.size();
    for (size_t i = 0; i < count; ++i)
      if (Component* c = members_[i]) f(static_cast<T&>(*c));
  }
  size_t MemberCount() const { return members_.size() - holes_; }

 private:
  bool Accepts(const Component& c) const override {
    if constexpr (std::is_same_v<T, Component>) {
      return true;
    } else {
      return dynamic_cast<const T*>(&c) != nullptr;
    }
  }
  size_t Join(Component& c) override {
    members_.push_back(&c);
    return members_.size() - 1;
  }
  void Leave(size_t slot) override {
    members_[slot] = nullptr;
    ++holes_;
  }
  void Compact() override;

  std::vector<Component*> members_;
  size_t holes_ = 0;
};

namespace detail {
// Tells a component its slot in a system after the system's members moved.
void MoveMembership(Component& member, const System& system, size_t slot);
}  // namespace detail

template <class T>
void ComponentSystem<T>::Compact() {
  if (holes_ == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < members_.size(); ++i) {
    Component* c = members_[i];
    if (!c) continue;
    if (i != kept) {
      members_[kept] = c;
      detail::MoveMembership(*c, *this, kept);
    }
    ++kept;
  }
  members_.resize(kept);
  holes_ = 0;
}

}  // namespace keelson::engine
