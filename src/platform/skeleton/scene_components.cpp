/*
 * Ties the name "SkeletonAnimation" to its component type in the caller's registry, for scene
 * descriptions to use.
 */
#include "platform/skeleton/scene_components.h"

#include "platform/assets/component_registry.h"
#include "platform/skeleton/skeleton_animation.h"

namespace keelson::skeleton {

void RegisterSceneComponents(assets::ComponentRegistry& registry) {
  registry.Register<SkeletonAnimation>("SkeletonAnimation");
}

}  // namespace keelson::skeleton
