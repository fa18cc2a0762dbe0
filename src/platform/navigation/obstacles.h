#pragma once
// The navigation obstacles of a scene object: its enabled solid 2D colliders, when its body does not
// move (no Rigidbody2D, or a static or disabled one), as polygons of the world's x–y plane. A circle
// becomes a polygon of kCircleSides sides around it, so paths keep clear of its edge.
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/navigation/nav_mesh.h"

namespace keelson::navigation {

inline constexpr int kCircleSides = 16;

void AddObstacles(const engine::SceneObject& object, std::vector<NavPolygon>& obstacles);

}  // namespace keelson::navigation
