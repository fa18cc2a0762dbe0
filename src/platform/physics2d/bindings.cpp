// Script bindings of the 2D physics components and queries. Components are added with a static
// AddTo(sceneObject), as the scene builder adds them; the queries go to the running physics system.
#include "platform/physics2d/bindings.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/binding_points.h"
#include "platform/physics2d/physics2d.h"

namespace keelson::physics2d {
namespace {

using engine::Handle;
using engine::SceneObject;
using engine::Vector2;

// The system refuses bad arguments with std::invalid_argument; scripts get a RangeError.
template <class F>
auto Refusing(F&& call) {
  // Runs the call and passes its result through, whatever its type. ThrowRangeError has to leave
  // by throwing, since no value is returned after the catch.
  try {
    return call();
  } catch (const std::invalid_argument& e) {
    js::ThrowRangeError(e.what());
  }
}

template <class T>
T* AddTo(SceneObject& object) {
  // Serves the body and the three colliders alike. The address is that of the component on the
  // object, not of a copy, so fields set through it are the ones the physics system reads.
  return &object.AddComponent<T>();
}

void BindRigidbody(js::ClassBuilder<Rigidbody2D>& c) {
  c.base<engine::Component>()
      .method<&AddTo<Rigidbody2D>>("AddTo", {"sceneObject"}, "Adds a dynamic body to the scene object")
      .fields()
      .doc("The object as a 2D physics body; without one, its colliders are a static body");
}

// An empty tag: the builder needs a type to bind, and this one carries only constants.
struct BodyTypes {};
void BindBodyTypes(js::ClassBuilder<BodyTypes>& c) {
  // Taken from the enum, so scripts see the same 0, 1 and 2 that bodyType holds in C++.
  c.constant("Static", static_cast<int32_t>(BodyType2D::Static))
      .constant("Kinematic", static_cast<int32_t>(BodyType2D::Kinematic))
      .constant("Dynamic", static_cast<int32_t>(BodyType2D::Dynamic))
      .doc("The values of Rigidbody2D.bodyType");
}

// Shared by the box, circle and polygon colliders, whose bindings differ only in type and doc
// text. The extra template keywords are needed because the builder's type depends on T.
template <class T>
void BindCollider(js::ClassBuilder<T>& c, const char* doc) {
  c.template base<engine::Component>()
      .template method<&AddTo<T>>("AddTo", {"sceneObject"}, "Adds the collider to the scene object")
      .fields()
      .doc(doc);
}

void BindHit(js::ClassBuilder<RaycastHit2D>& c) {
  // Read-only because a hit is a result: writing to it would move nothing in the world.
  c.readonly<&RaycastHit2D::point>("point", "Where the ray met the collider")
      .readonly<&RaycastHit2D::normal>("normal", "The collider's outward normal there")
      .readonly<&RaycastHit2D::distance>("distance", "From the ray's origin")
      .readonly<&RaycastHit2D::object>("sceneObject", "The collider's scene object")
      .doc("Where a ray cast met a collider");
}

// Another empty tag; the functions bound to it keep no state and reach the running system through
// System().
struct Physics2DView {};

Physics2D& System() {
  // Looked up on every call rather than kept, so a system that has been replaced is not used
  // through an old pointer. With none running the script gets an error instead of a null
  // dereference.
  Physics2D* physics = Physics2D::Active();
  if (!physics) js::ThrowError("Physics2D: no 2D physics system is running");
  return *physics;
}

// The getter has no argument that could be refused, so unlike the setter it goes unwrapped.
Vector2 Gravity() { return System().Gravity(); }
void SetGravity(Vector2 gravity) {
  Refusing([&] { System().SetGravity(gravity); });
}
std::optional<RaycastHit2D> Raycast(Vector2 origin, Vector2 direction, float distance) {
  // An empty optional means the ray met nothing within the distance, which is not an error;
  // refused arguments are, and become a RangeError.
  return Refusing([&] { return System().Raycast(origin, direction, distance); });
}
Handle<SceneObject> First(const std::vector<Handle<SceneObject>>& objects) {
  // Relies on the overlap lists being sorted nearest first. An empty handle stands for no object.
  return objects.empty() ? Handle<SceneObject>() : objects.front();
}
std::vector<Handle<SceneObject>> PointOverlaps(Vector2 point) {
  // OverlapPoint and OverlapPointAll both come through here, so the single answer is the first of
  // the full list. The whole list is gathered even when only one object is wanted; the circle
  // queries work the same way.
  return Refusing([&] { return System().OverlapPoint(point); });
}
std::vector<Handle<SceneObject>> CircleOverlaps(Vector2 center, float radius) {
  return Refusing([&] { return System().OverlapCircle(center, radius); });
}
Handle<SceneObject> OverlapPoint(Vector2 point) { return First(PointOverlaps(point)); }
js::ScriptArray<Handle<SceneObject>> OverlapPointAll(Vector2 point) { return {PointOverlaps(point)}; }
Handle<SceneObject> OverlapCircle(Vector2 center, float radius) {
  return First(CircleOverlaps(center, radius));
}
js::ScriptArray<Handle<SceneObject>> OverlapCircleAll(Vector2 center, float radius) {
  return {CircleOverlaps(center, radius)};
}

void BindPhysics(js::ClassBuilder<Physics2DView>& c) {
  // Getter and setter form one property, so a script assigns gravity like a field. It belongs to
  // the running system, not to one scene.
  c.property<&Gravity, &SetGravity>("gravity",
                                    "Units per second squared, for every scene; (0, -9.81) at first")
      .method<&Raycast>("Raycast", {"origin", "direction", "distance"},
                        "The nearest collider (triggers too) along the ray within distance, or null")
      .method<&OverlapPoint>("OverlapPoint", {"point"},
                             "The nearest object whose collider holds the point, or null")
      .method<&OverlapPointAll>("OverlapPointAll", {"point"},
                                "Every object whose collider holds the point, nearest first")
      .method<&OverlapCircle>("OverlapCircle", {"center", "radius"},
                              "The nearest object whose collider overlaps the circle, or null")
      .method<&OverlapCircleAll>("OverlapCircleAll", {"center", "radius"},
                                 "Every object whose collider overlaps the circle, nearest first")
      .doc("Queries of the 2D physics worlds of every loaded scene, as the bodies stand now");
}

}  // namespace

void RegisterPhysics2DTypes(js::TypeRegistry& registry) {
  js::AddType<Rigidbody2D>(registry, "Engine.Rigidbody2D", &BindRigidbody);
  js::AddType<BodyTypes>(registry, "Engine.RigidbodyType2D", &BindBodyTypes);
  // The colliders need lambdas because BindCollider takes a doc text besides the builder; the
  // other types pass their bind function directly.
  js::AddType<BoxCollider2D>(registry, "Engine.BoxCollider2D", [](js::ClassBuilder<BoxCollider2D>& c) {
    BindCollider(c, "A rectangle collider");
  });
  js::AddType<CircleCollider2D>(
      registry, "Engine.CircleCollider2D",
      [](js::ClassBuilder<CircleCollider2D>& c) { BindCollider(c, "A circle collider"); });
  js::AddType<PolygonCollider2D>(
      registry, "Engine.PolygonCollider2D", [](js::ClassBuilder<PolygonCollider2D>& c) {
        BindCollider(c, "A polygon collider; a concave one is cut into convex pieces");
      });
  js::AddType<RaycastHit2D>(registry, "Engine.RaycastHit2D", &BindHit);
  js::AddType<Physics2DView>(registry, "Engine.Physics2D", &BindPhysics);
}

}  // namespace keelson::physics2d
