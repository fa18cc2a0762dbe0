#pragma once
// The 2D physics components. A scene object with a collider or a Rigidbody2D is one body of its
// scene's world: dynamic, kinematic or static as its Rigidbody2D says (static without one, or while
// it is disabled), with one fixture per convex piece of each enabled collider on that object. Fields
// are plain members, read by the physics system before each step: a change (a script's, a scene
// description's) takes effect at the next step or query. Shapes are in the object's units, scaled by
// its world scale. Main thread only.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/math.h"

class b2Body;
class b2Fixture;

namespace keelson::physics2d {

class Physics2D;
struct BodyRecord;
struct BodySync;

// The part of a body that a component contributes; the system keeps the body.
class PhysicsComponent2D : public engine::Component {
 private:
  friend class Physics2D;
  BodyRecord* body_ = nullptr;  // while a member of the physics system
};

enum class BodyType2D : int32_t { Static = 0, Kinematic = 1, Dynamic = 2 };

class Rigidbody2D : public PhysicsComponent2D {
 public:
  BodyType2D bodyType = BodyType2D::Dynamic;
  float gravityScale = 1;
  float mass = 0;
  engine::Vector2 velocity;
  float angularVelocity = 0;

  static constexpr auto kFields = engine::Fields(
      engine::Field("bodyType", &Rigidbody2D::bodyType,
                    "0 static (never moves), 1 kinematic (moved by its velocity or its transform), 2 dynamic "
                    "(moved by forces and contacts)"),
      engine::Field("gravityScale", &Rigidbody2D::gravityScale,
                    "Multiplies the world's gravity for this body"),
      engine::Field("mass", &Rigidbody2D::mass,
                    "Kilograms; 0 takes it from the colliders' areas (1 without colliders)"),
      engine::Field("velocity", &Rigidbody2D::velocity, "Units per second, after the last step"),
      engine::Field("angularVelocity", &Rigidbody2D::angularVelocity, "Degrees per second, anticlockwise"));

 private:
  friend class Physics2D;
  friend struct BodySync;
  // What the body was last given or last reported, to tell a script's write from the step's.
  engine::Vector2 syncedVelocity_;
  float syncedAngularVelocity_ = 0;
};

class Collider2D : public PhysicsComponent2D {
 public:
  engine::Vector2 offset;
  bool isTrigger = false;

  // The convex pieces of this collider in its object's frame, scaled; circles as one piece each. Public
  // for the navigation layer, whose obstacles are these shapes.
  struct Piece {
    std::vector<engine::Vector2> points;  // a convex polygon, anticlockwise; empty for a circle
    engine::Vector2 center;               // a circle's
    float radius = 0;
  };
  // Throws std::invalid_argument saying what is wrong with the shape.
  virtual std::vector<Piece> Pieces(engine::Vector2 scale) const = 0;

 protected:
  // Appends the fields that decide the shape, so a change is seen without a setter.
  virtual void ShapeKey(std::vector<float>& key) const = 0;

 private:
  friend class Physics2D;
  friend struct BodySync;
  std::vector<b2Fixture*> fixtures_;
  std::vector<float> builtKey_;  // the key of the shape the fixtures were made from
  bool built_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  engine::Vector2 size{1, 1};
  static constexpr auto kFields =
      engine::Fields(engine::Field("size", &BoxCollider2D::size, "Width and height"),
                     engine::Field("offset", &BoxCollider2D::offset, "The centre, from the object's origin"),
                     engine::Field("isTrigger", &BoxCollider2D::isTrigger,
                                   "Reports overlaps as triggers and pushes nothing"));

 protected:
  std::vector<Piece> Pieces(engine::Vector2 scale) const override;
  void ShapeKey(std::vector<float>& key) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  static constexpr auto kFields = engine::Fields(
      engine::Field("radius", &CircleCollider2D::radius),
      engine::Field("offset", &CircleCollider2D::offset, "The centre, from the object's origin"),
      engine::Field("isTrigger", &CircleCollider2D::isTrigger,
                    "Reports overlaps as triggers and pushes nothing"));

 protected:
  std::vector<Piece> Pieces(engine::Vector2 scale) const override;
  void ShapeKey(std::vector<float>& key) const override;
};

// Any simple polygon: repeated corners are dropped, and a concave polygon or one of more corners than
// a convex piece may have is split into convex pieces.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<engine::Vector2> points;
  static constexpr auto kFields = engine::Fields(
      engine::Field("points", &PolygonCollider2D::points, "The corners in order, at least 3 distinct"),
      engine::Field("offset", &PolygonCollider2D::offset, "Added to every corner"),
      engine::Field("isTrigger", &PolygonCollider2D::isTrigger,
                    "Reports overlaps as triggers and pushes nothing"));

 protected:
  std::vector<Piece> Pieces(engine::Vector2 scale) const override;
  void ShapeKey(std::vector<float>& key) const override;
};

}  // namespace keelson::physics2d
