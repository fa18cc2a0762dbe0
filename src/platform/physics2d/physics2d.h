#pragma once
// The 2D physics system: one Box2D world per loaded scene, stepped in the FixedStep phase with the
// fixed step's length, so the simulation does not depend on the frame rate. Each step:
//   1. bodies follow their components: new or changed colliders are (re)built, a Rigidbody2D's fields
//      are applied, and a body whose transform was moved by anyone else since the last step is moved
//      there (static and kinematic bodies follow their transforms this way);
//   2. the world steps; contacts that begin or end are only recorded;
//   3. moving bodies write their world position (x, y; z is kept) and z rotation to their transforms,
//      and their velocities to their Rigidbody2D;
//   4. the recorded contacts go to the ContactListener2D components of both objects (contact.h).
// A collider disabled or destroyed while touching ends its contacts at once; its partners hear the
// exit at the next dispatch. Box2D reports contacts only when one of the two bodies is dynamic.
// Queries see the bodies as step 1 leaves them. Main thread only.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/system.h"
#include "platform/physics2d/components.h"
#include "platform/physics2d/contact.h"

namespace keelson::engine {
class Engine;
}

namespace keelson::physics2d {

struct World2D;

struct RaycastHit2D {
  engine::Vector2 point;
  engine::Vector2 normal;
  float distance = 0;
  engine::Handle<engine::SceneObject> object;  // the hit collider's
};

class Physics2D final : public engine::System {
 public:
  Physics2D();
  ~Physics2D() override;
  // Adds a physics system to the FixedStep phase of `engine`.
  static Physics2D& AddTo(engine::Engine& engine);
  // The live system; null when none is.
  static Physics2D* Active();

  engine::SystemPlace Place() const override { return {"Physics2D"}; }
  void Run(const engine::PhaseStep& step) override;
  void OnSceneLoaded(const engine::SceneChange& change) override;
  void OnSceneUnloaded(const engine::SceneChange& change) override;

  // Units per second squared, for every world. (0, -9.81) at first.
  engine::Vector2 Gravity() const { return gravity_; }
  void SetGravity(engine::Vector2 gravity);

  // Over every loaded scene's world; triggers count. The nearest hit within `distance` along
  // `direction` (any length but 0).
  std::optional<RaycastHit2D> Raycast(engine::Vector2 origin, engine::Vector2 direction, float distance);
  // The objects whose colliders hold the point, or overlap the circle, nearest first, each once.
  std::vector<engine::Handle<engine::SceneObject>> OverlapPoint(engine::Vector2 point);
  std::vector<engine::Handle<engine::SceneObject>> OverlapCircle(engine::Vector2 center, float radius);

 private:
  bool Accepts(const engine::Component& c) const override;
  size_t Join(engine::Component& c) override;
  void Leave(size_t slot) override;

  World2D& WorldOf(engine::Scene& scene);
  BodyRecord& BodyOf(engine::SceneObject& object);
  void DropIfEmpty(BodyRecord& body);
  // Its Box2D body goes (its contacts end) and it leaves the world's list.
  void RemoveFromWorld(BodyRecord& body);
  // Step 1 for every world.
  void SyncBodies();
  void Dispatch(uint64_t sceneKey);

  engine::Vector2 gravity_{0, -9.81f};
  std::vector<PhysicsComponent2D*> members_;  // by slot; null where one left
  std::vector<size_t> freeSlots_;
  std::unordered_map<uint64_t, std::unique_ptr<World2D>> worlds_;     // by scene handle
  std::unordered_map<uint64_t, std::unique_ptr<BodyRecord>> bodies_;  // by scene object handle
  std::vector<BodyRecord*> unplaced_;  // in no world yet, in the order they were made
};

}  // namespace keelson::physics2d
