#pragma once
// What the physics system keeps per scene and per body. A body record lives while a physics
// component of its object is a member of the system; its Box2D body is made at the first sync.
#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/physics2d/components.h"
#include "platform/physics2d/contact.h"

namespace keelson::physics2d {

struct World2D;

struct BodyRecord {
  engine::SceneObject* object = nullptr;
  World2D* world = nullptr;  // null until the first sync places it
  size_t indexInWorld = 0;
  b2Body* body = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  std::vector<Collider2D*> colliders;
  uint32_t transformVersion = 0;
  engine::Vector2 scale{1, 1};
  float writtenAngle = 0;  // radians, as last written to the transform
  float appliedMass = 0;
  bool massDirty = true;
  bool badTypeReported = false;
  bool badValuesReported = false;
};

// A begin or end of touching between two colliders, waiting for the dispatch.
struct ContactRecord {
  ContactKind kind;
  engine::Handle<engine::SceneObject> a, b;
  // Taken when a collider goes outside the step (its object may be gone by the dispatch), else at the
  // start of the dispatch.
  std::string nameA, nameB;
};

// Box2D calls this inside Step (and when fixtures go): it only records.
class ContactRecorder final : public b2ContactListener {
 public:
  explicit ContactRecorder(World2D& world) : world_(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

 private:
  World2D& world_;
};

struct World2D {
  explicit World2D(b2Vec2 gravity) : world(gravity), recorder(*this) { world.SetContactListener(&recorder); }
  ~World2D() { world.SetContactListener(nullptr); }

  b2World world;
  ContactRecorder recorder;
  std::vector<BodyRecord*> bodies;
  std::vector<ContactRecord> contacts;
  std::unordered_map<uint64_t, int> touching;  // fixture pairs touching, by collider pair
  bool stepping = false;
};

inline Collider2D* ColliderOf(b2Fixture* fixture) {
  return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

}  // namespace keelson::physics2d
