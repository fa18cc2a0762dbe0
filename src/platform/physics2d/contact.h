#pragma once
// What a collider's scene object hears of its contacts. The physics step collects contacts while the
// world steps and hands them out after it, so a listener may move, enable or destroy anything,
// itself included, without touching the world mid-step. A collider that is destroyed or disabled while
// touching gives its partners an exit. Main thread only.
#include <cstdint>
#include <string>

#include "platform/engine/handle.h"

namespace keelson::engine {
class SceneObject;
}

namespace keelson::physics2d {

enum class ContactKind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

struct Contact2D {
  ContactKind kind;
  engine::Handle<engine::SceneObject> other;  // the scene object of the other collider
  std::string otherName;                      // its name, kept for an exit after it was destroyed
};

// Components that derive from this, on a scene object with a collider, hear every contact of its
// colliders (each active and enabled listener of the object, in component order).
class ContactListener2D {
 public:
  virtual void OnContact2D(const Contact2D& contact) = 0;

 protected:
  ~ContactListener2D() = default;
};

}  // namespace keelson::physics2d
