#pragma once
// A walkable area: a polygon of its object's x–y plane where agents may go, of one area type. The
// navigation system bakes the areas of a scene, less its obstacles, into the scene's mesh when the
// scene is built and again when asked (navigation.h). Of the areas of one scene the smallest cell size
// and the largest agent radius are the mesh's.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/math.h"

namespace keelson::navigation {

class WalkableArea : public engine::Component {
 public:
  std::vector<engine::Vector2> points;
  int32_t areaType = 0;
  float cellSize = 0.25f;
  float agentRadius = 0;

  static constexpr auto kFields = engine::Fields(
      engine::Field("points", &WalkableArea::points,
                    "The polygon's corners in order, in the object's space; at least 3, not crossing"),
      engine::Field("areaType", &WalkableArea::areaType, "0 to 15; a path query walks the types in its mask"),
      engine::Field("cellSize", &WalkableArea::cellSize, "The side of the cells the mesh is baked from"),
      engine::Field("agentRadius", &WalkableArea::agentRadius,
                    "How far paths keep from the area's edges and from obstacles"));
};

}  // namespace keelson::navigation
