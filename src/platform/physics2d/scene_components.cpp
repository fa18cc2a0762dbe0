/*
 * Registers four component types under the strings by which scene descriptions name them; renaming
 * a C++ class leaves scenes working, changing a string does not.
 */
#include "platform/physics2d/scene_components.h"

#include "platform/assets/component_registry.h"
#include "platform/physics2d/components.h"

namespace keelson::physics2d {

void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<Rigidbody2D>("Rigidbody2D");
  registry.Register<BoxCollider2D>("BoxCollider2D");
  registry.Register<CircleCollider2D>("CircleCollider2D");
  registry.Register<PolygonCollider2D>("PolygonCollider2D");
}

}  // namespace keelson::physics2d
