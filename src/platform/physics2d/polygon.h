#pragma once
// Convex pieces of a simple polygon, for a physics library that takes convex polygons of a few
// corners only. Corners closer than kWeldDistance to the one before are one corner, and a corner on
// the line between its neighbours is dropped; a concave polygon is cut into triangles by ear clipping
// and the triangles merged back while they stay convex and within maxCorners.
#include <cstddef>
#include <vector>

#include "platform/engine/math.h"

namespace keelson::physics2d {

inline constexpr float kWeldDistance = 0.005f;

// Each piece anticlockwise, whatever the winding given. Throws std::invalid_argument: "has a corner that
// is not a finite number", "needs at least 3
// distinct points, has N", "has no area: its points lie on one line", "crosses itself", "touches itself".
std::vector<std::vector<engine::Vector2>> ConvexPieces(const std::vector<engine::Vector2>& points,
                                                       size_t maxCorners);

}  // namespace keelson::physics2d
