/*
 * Ties scene objects to Box2D bodies and carries state both ways around each fixed step. Join and
 * Leave keep one BodyRecord per object, shared by its colliders and rigidbody; a new record waits
 * in unplaced_ until SyncBodies puts it in the world of its object's scene. Run syncs, steps the
 * worlds, copies the results to the transforms and only then hands out the contacts that
 * ContactRecorder queued. The queries sync first too, so they see changes made since the last
 * step. The transform version, the last written angle and the synced velocities tell this system's
 * own writes from those of others.
 */
#include "platform/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/physics2d/world2d_internal.h"

namespace keelson::physics2d {
namespace {

using engine::Handle;
using engine::HandleId;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kDegrees = 57.29577951308232f;
constexpr int32_t kVelocityIterations = 8;
constexpr int32_t kPositionIterations = 3;

// The system built last. The destructor clears it only while it still points at the one being
// destroyed, so an older system going away does not hide a newer one.
Physics2D* g_active = nullptr;

// Index in the upper 32 bits, generation in the lower: index 2 with generation 5 gives 8589934597.
// An index used again under a new generation gets a new key.
uint64_t KeyOf(HandleId id) { return (uint64_t(id.index) << 32) | id.generation; }

// The smaller index goes first, so both orders of a pair share one key: 7 and 3 give the same as 3
// and 7.
uint64_t PairKey(const Collider2D& a, const Collider2D& b) {
  uint32_t x = a.Id().index, y = b.Id().index;
  if (x > y) std::swap(x, y);
  return (uint64_t(x) << 32) | y;
}

b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }

// Box2D asserts on, or spreads, values that are not finite: they never reach it. Nor do sizes, masses
// and speeds so large that its sums overflow on the way (an infinite mass, then NaN velocities).
constexpr float kLargest = 1e6f;
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// False for NaN as well, since any such comparison with NaN is false.
bool Within(float v) { return std::fabs(v) <= kLargest; }
bool Within(Vector2 v) { return Within(v.x) && Within(v.y); }

// The rotation about z of a world rotation, in radians. A pure z rotation skips the Euler angles.
float ZAngle(const Quaternion& q) {
  // Here the quaternion is (0, 0, sin(a/2), cos(a/2)), so twice the arctangent gives a back: z and
  // w both 0.7071 give 2 * 0.7854 = 1.5708, a quarter turn.
  if (q.x == 0 && q.y == 0) return 2 * std::atan2(q.z, q.w);
  return q.ToEuler().z / kDegrees;
}

// Replaces only the z part: a tilted rotation keeps its x and y Euler angles.
Quaternion WithZAngle(const Quaternion& q, float radians) {
  if (q.x == 0 && q.y == 0) return {0, 0, std::sin(radians / 2), std::cos(radians / 2)};
  const Vector3 e = q.ToEuler();
  return Quaternion::FromEuler({e.x, e.y, radians * kDegrees});
}

std::string Where(const engine::Component& c) {
  return engine::SimpleTypeName(typeid(c)) + " on \"" + c.Owner().Name() + "\"";
}

// Goes by bounding boxes, so it can also wake neighbours that do not quite touch. Call it once the
// fixtures and the position are final, because the boxes are read from the fixtures as they stand.
void WakeOverlapping(b2World& world, b2Body& body) {
  if (body.GetType() != b2_staticBody) body.SetAwake(true);
  struct Waker final : b2QueryCallback {
    bool ReportFixture(b2Fixture* fixture) override {
      if (fixture->GetBody()->GetType() != b2_staticBody) fixture->GetBody()->SetAwake(true);
      return true;
    }
  } waker;
  for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
    for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
      world.QueryAABB(&waker, f->GetAABB(child));
}

// The collider must still be alive here: destroying a touching fixture calls
// ContactRecorder::EndContact, which reads the collider and its owner. Without a body the list is
// just emptied.
void DestroyFixtures(b2Body* body, std::vector<b2Fixture*>& fixtures) {
  if (body)
    for (b2Fixture* f : fixtures) body->DestroyFixture(f);
  fixtures.clear();
}

}  // namespace

// ---- contacts, recorded

void ContactRecorder::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D& a = *ColliderOf(fa);
  Collider2D& b = *ColliderOf(fb);
  // Box2D reports each pair of fixtures, and a collider may have several. When two pieces of one
  // polygon land on a floor the count goes 1, 2, and only the 1 makes a record.
  if (++world_.touching[PairKey(a, b)] != 1) return;  // another piece of the same two colliders
  const bool trigger = fa->IsSensor() || fb->IsSensor();
  world_.contacts.push_back({trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter,
                             a.Owner().GetHandle(),
                             b.Owner().GetHandle(),
                             {},
                             {}});
}

// Counts down what BeginContact counted up and records the exit when the last pair of pieces
// parts: from 2, the first end leaves 1 and returns, the second reaches 0. It runs inside a step,
// and also outside one when fixtures or bodies are destroyed.
void ContactRecorder::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D& a = *ColliderOf(fa);
  Collider2D& b = *ColliderOf(fb);
  auto it = world_.touching.find(PairKey(a, b));
  if (it == world_.touching.end() || --it->second != 0) return;
  world_.touching.erase(it);
  const bool trigger = fa->IsSensor() || fb->IsSensor();
  ContactRecord record{trigger ? ContactKind::TriggerExit : ContactKind::CollisionExit,
                       a.Owner().GetHandle(),
                       b.Owner().GetHandle(),
                       {},
                       {}};
  if (!world_.stepping) {
    // A collider is going: its object may be gone by the dispatch, its name not.
    record.nameA = a.Owner().Name();
    record.nameB = b.Owner().Name();
  }
  world_.contacts.push_back(std::move(record));
}

// ---- the system

Physics2D::Physics2D() { g_active = this; }

Physics2D::~Physics2D() {
  if (g_active == this) g_active = nullptr;
}

Physics2D& Physics2D::AddTo(engine::Engine& engine) {
  return engine.AddSystem(std::make_unique<Physics2D>(), engine::Phase::FixedStep);
}

Physics2D* Physics2D::Active() { return g_active; }

bool Physics2D::Accepts(const engine::Component& c) const {
  return dynamic_cast<const PhysicsComponent2D*>(&c) != nullptr;
}

// Gives the component a slot, the one freed last if there is any, and links it to its object's
// record. The cast relies on Accepts having let the component in. No Box2D body or fixture is made
// here; the next SyncBodies does that.
size_t Physics2D::Join(engine::Component& c) {
  auto& part = static_cast<PhysicsComponent2D&>(c);
  size_t slot;
  if (freeSlots_.empty()) {
    slot = members_.size();
    members_.push_back(&part);
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    members_[slot] = &part;
  }
  BodyRecord& body = BodyOf(part.Owner());
  part.body_ = &body;
  if (auto* rigidbody = dynamic_cast<Rigidbody2D*>(&part)) {
    body.rigidbody = rigidbody;
    // A fresh Box2D body is at rest, so zero counts as already applied, and another velocity set
    // on the component is passed on by the next sync.
    rigidbody->syncedVelocity_ = {};
    rigidbody->syncedAngularVelocity_ = 0;
    body.massDirty = true;
  } else {
    // Whatever is not a Rigidbody2D is taken to be a Collider2D: a third kind of
    // PhysicsComponent2D would need its own branch.
    auto& collider = static_cast<Collider2D&>(part);
    collider.built_ = false;
    body.colliders.push_back(&collider);
  }
  return slot;
}

// The slot stays in members_ as null, so the slots of other components do not shift. Losing the
// rigidbody only clears the pointer; if colliders remain, the next sync makes the body static.
// Losing a collider destroys its fixtures at once, while the component still exists.
void Physics2D::Leave(size_t slot) {
  PhysicsComponent2D* part = members_[slot];
  members_[slot] = nullptr;
  freeSlots_.push_back(slot);
  BodyRecord& body = *part->body_;
  part->body_ = nullptr;
  if (body.rigidbody == part) {
    body.rigidbody = nullptr;
  } else if (auto* collider = dynamic_cast<Collider2D*>(part)) {
    DestroyFixtures(body.body, collider->fixtures_);
    std::erase(body.colliders, collider);
    body.massDirty = true;
  }
  DropIfEmpty(body);
}

// Made on first use with the gravity of that moment; SetGravity updates the worlds that exist
// already.
World2D& Physics2D::WorldOf(engine::Scene& scene) {
  auto& world = worlds_[KeyOf(scene.Id())];
  if (!world) world = std::make_unique<World2D>(ToB2(gravity_));
  return *world;
}

// The map owns the record through a pointer, so its address holds when the map grows. Components,
// world lists and Box2D's user data all point at it.
BodyRecord& Physics2D::BodyOf(SceneObject& object) {
  auto& body = bodies_[KeyOf(object.Id())];
  if (!body) {
    body = std::make_unique<BodyRecord>();
    body->object = &object;
    unplaced_.push_back(body.get());
  }
  return *body;
}

// A record is either in a world's list or in unplaced_, and must leave that list before the erase
// frees it. The reference is dead once this returns from the erase.
void Physics2D::DropIfEmpty(BodyRecord& body) {
  if (body.rigidbody || !body.colliders.empty()) return;
  if (body.world) {
    RemoveFromWorld(body);
  } else {
    std::erase(unplaced_, &body);
  }
  bodies_.erase(KeyOf(body.object->Id()));
}

void Physics2D::RemoveFromWorld(BodyRecord& body) {
  World2D& world = *body.world;
  // The fixtures go with the body, so a caller must empty the colliders' fixtures_ lists
  // beforehand or they would dangle.
  if (body.body) world.world.DestroyBody(body.body);
  body.body = nullptr;
  // The last record fills the gap, which changes the order: removing A from A, B, C leaves C, B,
  // with C's index now 0. A loop over the list must therefore look at the same index again.
  world.bodies[body.indexInWorld] = world.bodies.back();
  world.bodies[body.indexInWorld]->indexInWorld = body.indexInWorld;
  world.bodies.pop_back();
  body.world = nullptr;
}

void Physics2D::OnSceneLoaded(const engine::SceneChange& change) { WorldOf(change.scene); }

void Physics2D::OnSceneUnloaded(const engine::SceneChange& change) {
  auto it = worlds_.find(KeyOf(change.scene.Id()));
  if (it == worlds_.end()) return;
  // Its objects went before this; what is left moved to another scene since the last sync, and is
  // made again in that scene's world.
  for (BodyRecord* record : it->second->bodies) {
    // The fixtures are only forgotten, not destroyed one by one, because they go with the world.
    // That erase has to come last, since this loop walks the world's own list.
    for (Collider2D* c : record->colliders) {
      c->fixtures_.clear();
      c->built_ = false;
    }
    record->body = nullptr;
    record->world = nullptr;
    unplaced_.push_back(record);
  }
  worlds_.erase(it);
}

void Physics2D::SetGravity(Vector2 gravity) {
  if (!Finite(gravity)) throw std::invalid_argument("the gravity must be finite");
  gravity_ = gravity;
  for (auto& [key, world] : worlds_) world->world.SetGravity(ToB2(gravity));
}

namespace {

b2BodyType Box2DType(BodyType2D type) {
  switch (type) {
    case BodyType2D::Static:
      return b2_staticBody;
    case BodyType2D::Kinematic:
      return b2_kinematicBody;
    case BodyType2D::Dynamic:
      return b2_dynamicBody;
  }
  return b2_staticBody;
}

// An enum can hold a number outside its named values. BodySync asks this first, because Box2DType
// would quietly turn such a number into static.
bool IsBodyType(BodyType2D type) {
  return type == BodyType2D::Static || type == BodyType2D::Kinematic || type == BodyType2D::Dynamic;
}

}  // namespace

// Brings one Box2D body in line with its components. The order matters: type and shapes come
// before the mass, which only a dynamic body gets and which is worked out from the area, and
// waking comes last, when fixtures and position are final.
struct BodySync {
  std::vector<float> key;  // scratch, kept between bodies

  // Step 1 for one body, in its world.
  void Run(BodyRecord& record) {
    SceneObject& object = *record.object;
    b2World& world = record.world->world;
    engine::Transform& transform = object.GetTransform();
    bool teleported = false, rebuilt = false;
    if (!record.body) {
      b2BodyDef def;
      def.userData.pointer = reinterpret_cast<uintptr_t>(&record);
      record.body = world.CreateBody(&def);
      // One off the current version, so the check further down is sure to see a difference and
      // places the new body where its transform is.
      record.transformVersion = transform.Version() - 1;
    }
    b2Body& body = *record.body;

    b2BodyType type = b2_staticBody;
    if (Rigidbody2D* rb = record.rigidbody) {
      if (IsBodyType(rb->bodyType)) {
        type = Box2DType(rb->bodyType);
        record.badTypeReported = false;
      } else {
        type = body.GetType();
        // Logged once; a valid type clears the flag, so a later bad one is logged again.
        if (!record.badTypeReported)
          engine::EngineLog::Error(
              Where(*rb) + ": bodyType " + std::to_string(int32_t(rb->bodyType)) +
              " is none of 0 (static), 1 (kinematic) and 2 (dynamic); the body keeps its type");
        record.badTypeReported = true;
      }
    }
    if (body.GetType() != type) {
      body.SetType(type);
      record.massDirty = true;
    }

    const Vector3 lossy = transform.LossyScale();
    const Vector2 scale{lossy.x, lossy.y};
    const bool rescaled = !(scale == record.scale);
    record.scale = scale;
    for (Collider2D* collider : record.colliders) {
      // The key gathers the offset, the trigger flag and whatever ShapeKey adds; the scale is
      // compared separately. An equal key leaves the fixtures in place, so their contacts carry
      // on, while a rebuild ends them and lets them begin anew.
      key.clear();
      key.insert(key.end(), {collider->offset.x, collider->offset.y, collider->isTrigger ? 1.0f : 0.0f});
      collider->ShapeKey(key);
      if (collider->built_ && !rescaled && key == collider->builtKey_) continue;
      Build(body, *collider, scale);
      collider->builtKey_ = key;
      collider->built_ = true;
      rebuilt = true;
    }

    if (Rigidbody2D* rb = record.rigidbody) {
      // All four pass or none is applied: one bad value holds back the other three.
      if (Within(rb->gravityScale) && Within(rb->velocity) && Within(rb->angularVelocity) &&
          Within(rb->mass)) {
        record.badValuesReported = false;
        if (body.GetGravityScale() != rb->gravityScale) body.SetGravityScale(rb->gravityScale);
        // Only a value changed since the last exchange is sent. Run skips sleeping bodies, so the
        // component may still hold the velocity from before the sleep, and sending that again
        // would wake the body.
        if (!(rb->velocity == rb->syncedVelocity_)) body.SetLinearVelocity(ToB2(rb->velocity));
        // The component holds degrees per second and Box2D radians: 180 becomes 3.1416.
        if (rb->angularVelocity != rb->syncedAngularVelocity_)
          body.SetAngularVelocity(rb->angularVelocity / kDegrees);
        rb->syncedVelocity_ = rb->velocity;
        rb->syncedAngularVelocity_ = rb->angularVelocity;
        if (rb->mass != record.appliedMass) record.massDirty = true;
      } else if (!record.badValuesReported) {
        engine::EngineLog::Error(
            Where(*rb) +
            ": gravityScale, velocity, angularVelocity and mass must be numbers of at most "
            "1000000 in size; the body keeps what it had");
        record.badValuesReported = true;
      }
    }
    if (rebuilt || record.massDirty) ApplyMass(record);

    // Run stores the version after its own writes, so a different one means that somebody else
    // changed the transform.
    if (transform.Version() != record.transformVersion) {
      const Vector3 p = transform.Position();
      const float angle = ZAngle(transform.Rotation());
      if (Finite({p.x, p.y}) && std::isfinite(angle)) {
        body.SetTransform({p.x, p.y}, angle);
        // Run compares the body's angle with this, so a body that has not turned since leaves the
        // transform's rotation alone.
        record.writtenAngle = angle;
        teleported = true;
      }
      // Stored even when the position was refused, so it is not looked at again until the
      // transform changes.
      record.transformVersion = transform.Version();
    }
    // Bodies at rest are asleep, and a sleeping pair is never tested: a body that appears or jumps
    // beside one wakes it.
    if (teleported || rebuilt) WakeOverlapping(world, body);
  }

  // Replaces the collider's fixtures as a whole. The old ones go first, and all pieces are checked
  // before the first new one is made, so a refused shape leaves no fixtures rather than some of
  // them.
  static void Build(b2Body& body, Collider2D& collider, Vector2 scale) {
    DestroyFixtures(&body, collider.fixtures_);
    std::vector<Collider2D::Piece> pieces;
    try {
      if (!Within(collider.offset) || !Within(scale))
        throw std::invalid_argument("its offset or its object's scale is beyond 1000000 or not a number");
      pieces = collider.Pieces(scale);
      for (const Collider2D::Piece& piece : pieces) {
        bool within = Within(piece.center) && Within(piece.radius);
        for (Vector2 p : piece.points) within = within && Within(p);
        if (!within) throw std::invalid_argument("its shape reaches beyond 1000000 units or is not a number");
      }
    } catch (const std::invalid_argument& e) {
      engine::EngineLog::Error(Where(collider) + ": " + e.what() + "; it has no shape until that changes");
      return;
    }
    b2FixtureDef def;
    // Density 1 makes a fixture's mass equal its area; ApplyMass, which follows a rebuild, scales
    // it.
    def.density = 1;
    def.isSensor = collider.isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    for (const Collider2D::Piece& piece : pieces) {
      b2CircleShape circle;
      b2PolygonShape polygon;
      // A piece without points is a circle. CreateFixture copies the shape, so these locals need
      // not outlive the loop's turn.
      if (piece.points.empty()) {
        circle.m_p = ToB2(piece.center);
        circle.m_radius = piece.radius;
        def.shape = &circle;
      } else {
        std::vector<b2Vec2> points;
        for (Vector2 p : piece.points) points.push_back(ToB2(p));
        polygon.Set(points.data(), static_cast<int32>(points.size()));
        def.shape = &polygon;
      }
      collider.fixtures_.push_back(body.CreateFixture(&def));
    }
  }

  // A mass of its own is reached through the fixtures' density, so Box2D works out the inertia as
  // for any other body.
  static void ApplyMass(BodyRecord& record) {
    record.massDirty = false;
    b2Body& body = *record.body;
    const float mass = record.rigidbody ? record.rigidbody->mass : 0;
    record.appliedMass = mass;
    if (body.GetType() != b2_dynamicBody) return;
    // Back to 1 first, so the mass read below is the plain area whatever was applied before. With
    // an area of 6 and a wanted mass of 12 the density becomes 2. A mass of 0 or less keeps
    // density 1, so the body weighs its area.
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) f->SetDensity(1);
    body.ResetMassData();
    const float area = body.GetMass();
    if (area > 0) {
      if (!(mass > 0)) return;
      for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) f->SetDensity(mass / area);
      body.ResetMassData();
      return;
    }
    // Box2D leaves a dynamic body without area massless, and so deaf to gravity and forces.
    b2MassData data;
    data.mass = mass > 0 ? mass : 1;
    data.center.SetZero();
    data.I = 0;
    body.SetMassData(&data);
  }
};

void Physics2D::SyncBodies() {
  BodySync sync;
  // New bodies in the order their components joined, so a world's bodies keep that order.
  std::vector<BodyRecord*> placing = std::move(unplaced_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  unplaced_.clear();
  for (auto& [key, world] : worlds_)
    for (size_t i = 0; i < world->bodies.size();) {
      BodyRecord& record = *world->bodies[i];
      if (KeyOf(record.object->GetScene().Id()) == key) {
        sync.Run(record);
        ++i;
        continue;
      }
      // The object moved to another scene: its body moves to that scene's world.
      for (Collider2D* c : record.colliders) {
        DestroyFixtures(record.body, c->fixtures_);
        c->built_ = false;
      }
      RemoveFromWorld(record);
      placing.push_back(&record);
    }
  // Placed only after the walk over the worlds, because WorldOf may add to worlds_ and so
  // invalidate the iterators of that loop.
  for (BodyRecord* record : placing) {
    record->world = &WorldOf(record->object->GetScene());
    record->indexInWorld = record->world->bodies.size();
    record->world->bodies.push_back(record);
    sync.Run(*record);
  }
}

void Physics2D::Run(const engine::PhaseStep& step) {
  SyncBodies();
  // Keys rather than iterators, since a listener may load or unload scenes during the dispatch.
  std::vector<uint64_t> scenes;
  for (auto& [key, world] : worlds_) {
    scenes.push_back(key);
    world->stepping = true;
    world->world.Step(step.deltaTime, kVelocityIterations, kPositionIterations);
    world->stepping = false;
    for (BodyRecord* record : world->bodies) {
      b2Body& body = *record->body;
      // Static and sleeping bodies are passed over, so their transforms and rigidbody fields keep
      // the last values written.
      if (body.GetType() == b2_staticBody || !body.IsAwake()) continue;
      engine::Transform& transform = record->object->GetTransform();
      const b2Vec2 p = body.GetPosition();
      const Vector3 at = transform.Position();
      if (at.x != p.x || at.y != p.y) transform.SetPosition({p.x, p.y, at.z});
      const float angle = body.GetAngle();
      // The body's angle counts on past a full turn and a quaternion does not, so it is compared
      // with the last angle written, not with one read back from the transform.
      if (angle != record->writtenAngle) {
        transform.SetRotation(WithZAngle(transform.Rotation(), angle));
        record->writtenAngle = angle;
      }
      // A stale transform's version does not change again: made fresh, the next move by anyone shows.
      transform.Position();
      record->transformVersion = transform.Version();
      if (Rigidbody2D* rb = record->rigidbody) {
        const b2Vec2 v = body.GetLinearVelocity();
        // Both copies are set together, so the next sync sees a difference only when somebody
        // changes the field.
        rb->velocity = rb->syncedVelocity_ = {v.x, v.y};
        rb->angularVelocity = rb->syncedAngularVelocity_ = body.GetAngularVelocity() * kDegrees;
      }
    }
  }
  // Comes after all worlds are stepped and written back, so no listener sees one scene moved and
  // another not yet.
  for (uint64_t key : scenes) Dispatch(key);
}

namespace {

// Collects handles first, since a listener may add or remove components while the list is walked,
// and looks each one up again before its call. An exception is logged and the next listener still
// gets its turn.
void Deliver(const Handle<SceneObject>& receiver, const Handle<SceneObject>& other, ContactKind kind,
             const std::string& otherName) {
  SceneObject* object = receiver.Get();
  if (!object) return;
  std::vector<Handle<engine::Component>> listeners;
  for (const auto& c : object->Components())
    if (c->IsActiveAndEnabled() && dynamic_cast<ContactListener2D*>(c.get()))
      listeners.push_back(c->GetHandle());
  if (listeners.empty()) return;
  const Contact2D contact{kind, other, otherName};
  for (const auto& handle : listeners) {
    engine::Component* c = handle.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;  // an earlier listener ended it
    try {
      dynamic_cast<ContactListener2D&>(*c).OnContact2D(contact);
    } catch (const std::exception& e) {
      engine::EngineLog::Exception("OnContact2D of " + Where(*c) + " failed: " + e.what());
    } catch (...) {
      engine::EngineLog::Exception("OnContact2D of " + Where(*c) + " failed: an unknown error");
    }
  }
}

}  // namespace

void Physics2D::Dispatch(uint64_t sceneKey) {
  // A listener may end colliders (their exits join the queue) or unload the scene: the world is
  // looked up again for every batch.
  for (auto it = worlds_.find(sceneKey); it != worlds_.end() && !it->second->contacts.empty();
       it = worlds_.find(sceneKey)) {
    // Taken out of the queue before any listener runs: one that ends a contact appends to the same
    // vector, which could move the records under the loop.
    std::vector<ContactRecord> batch = std::move(it->second->contacts);
    it->second->contacts.clear();
    // An early listener may destroy an object a later record names: its name is taken now.
    for (ContactRecord& r : batch) {
      if (r.nameA.empty())
        if (SceneObject* a = r.a.Get()) r.nameA = a->Name();
      if (r.nameB.empty())
        if (SceneObject* b = r.b.Get()) r.nameB = b->Name();
    }
    for (const ContactRecord& r : batch) {
      Deliver(r.a, r.b, r.kind, r.nameB);
      Deliver(r.b, r.a, r.kind, r.nameA);
    }
  }
}

// ---- queries

namespace {

// Keeps the nearest hit across worlds, as one object is passed to each world's ray cast. It starts
// at 2, beyond the ray's end at 1, so a value still above 1 means no hit. With a distance of 10, a
// hit at 0.4 lies 4 away, and one at 0.7 in the next world is dropped.
struct Nearest final : b2RayCastCallback {
  RaycastHit2D hit;
  float fraction = 2;
  float length = 0;
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float f) override {
    // Box2D cuts the ray at the returned fraction, but each world starts again with the whole ray,
    // hence the comparison.
    if (f >= fraction) return fraction;
    fraction = f;
    hit = {{point.x, point.y}, {normal.x, normal.y}, f * length, ColliderOf(fixture)->Owner().GetHandle()};
    return f;
  }
};

struct Found {
  Handle<SceneObject> object;
  float distance;
};

// Measures to the body's position, not to the collider's edge, so a large object can rank behind a
// small one although its edge is nearer.
void AddFound(std::vector<Found>& found, b2Fixture& fixture, Vector2 from) {
  const Handle<SceneObject> object = ColliderOf(&fixture)->Owner().GetHandle();
  const b2Vec2 at = fixture.GetBody()->GetPosition();
  const float distance = std::hypot(at.x - from.x, at.y - from.y);
  for (Found& f : found)
    if (f.object == object) {
      f.distance = std::min(f.distance, distance);
      return;
    }
  found.push_back({object, distance});
}

std::vector<Handle<SceneObject>> NearestFirst(std::vector<Found> found) {
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.distance < b.distance; });
  std::vector<Handle<SceneObject>> objects;
  for (const Found& f : found) objects.push_back(f.object);
  return objects;
}

// The query offers fixtures by bounding box, and the test then decides on the real shape. The list
// is held by reference and must outlive the query.
template <class Test>
struct Overlaps final : b2QueryCallback {
  Overlaps(Test test, Vector2 from, std::vector<Found>& found) : test(test), from(from), found(found) {}
  bool ReportFixture(b2Fixture* fixture) override {
    if (test(*fixture)) AddFound(found, *fixture, from);
    return true;
  }
  Test test;
  Vector2 from;
  std::vector<Found>& found;
};

}  // namespace

std::optional<RaycastHit2D> Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance) {
  const float length = direction.Magnitude();
  if (!(length > 0) || !std::isfinite(length)) throw std::invalid_argument("the direction has no length");
  if (!Finite(origin) || !std::isfinite(distance))
    throw std::invalid_argument("the origin and the distance must be finite numbers");
  if (!(distance > 0)) return std::nullopt;
  SyncBodies();
  // Dividing by the length lets the direction have any size: (3, 4) with distance 10 gives a
  // factor of 2 and an end (6, 8) away.
  const Vector2 end = origin + direction * (distance / length);
  // Taken from the rounded end point: at x = 1000000 floats lie 0.0625 apart, so a distance of
  // 0.01 along x leaves the end equal to the origin.
  const b2Vec2 segment = ToB2(end) - ToB2(origin);
  if (!(segment.LengthSquared() > 0)) return std::nullopt;  // too short for a float: Box2D asserts on it
  Nearest nearest;
  nearest.length = distance;
  for (auto& [key, world] : worlds_) world->world.RayCast(&nearest, ToB2(origin), ToB2(end));
  if (nearest.fraction > 1) return std::nullopt;
  return nearest.hit;
}

std::vector<Handle<SceneObject>> Physics2D::OverlapPoint(Vector2 point) {
  if (!Finite(point)) throw std::invalid_argument("the point must be finite");
  SyncBodies();
  std::vector<Found> found;
  const b2Vec2 p = ToB2(point);
  auto holds = [p](const b2Fixture& f) { return f.TestPoint(p); };
  Overlaps<decltype(holds)> query(holds, point, found);
  b2AABB box{p, p};
  for (auto& [key, world] : worlds_) world->world.QueryAABB(&query, box);
  return NearestFirst(std::move(found));
}

std::vector<Handle<SceneObject>> Physics2D::OverlapCircle(Vector2 center, float radius) {
  // Negated so that a NaN radius is refused too; 0 is allowed.
  if (!(radius >= 0) || !std::isfinite(radius) || !Finite(center))
    throw std::invalid_argument("the radius must be 0 or more and the centre finite");
  SyncBodies();
  std::vector<Found> found;
  b2CircleShape circle;
  circle.m_p.SetZero();
  circle.m_radius = radius;
  const b2Transform at(ToB2(center), b2Rot(0));
  // The box lets in more than the circle covers: with radius 1, a point 0.9 right and 0.9 up is in
  // the box but 1.27 away.
  auto overlaps = [&](const b2Fixture& f) {
    for (int32 child = 0; child < f.GetShape()->GetChildCount(); ++child)
      if (b2TestOverlap(&circle, 0, f.GetShape(), child, at, f.GetBody()->GetTransform())) return true;
    return false;
  };
  Overlaps<decltype(overlaps)> query(overlaps, center, found);
  const b2AABB box{{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
  for (auto& [key, world] : worlds_) world->world.QueryAABB(&query, box);
  return NearestFirst(std::move(found));
}

}  // namespace keelson::physics2d
