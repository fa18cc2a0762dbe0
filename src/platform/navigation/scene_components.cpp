/*
 * Makes walkable areas available to scene descriptions by registering the component type under its
 * name.
 */
#include "platform/navigation/scene_components.h"

#include "platform/assets/component_registry.h"
#include "platform/navigation/walkable_area.h"

namespace keelson::navigation {

void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<WalkableArea>("WalkableArea");
}

}  // namespace keelson::navigation
