#pragma once
// A path over a navigation mesh, as a path query leaves it: its status and its corners in the world,
// from the start to the end (or to the nearest reachable point, for a partial path).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math.h"

namespace keelson::navigation {

enum class NavPathStatus : int32_t {
  Complete = 0,  // from the start to the end
  Partial = 1,   // the end is out of reach: to the point nearest it that can be reached
  Invalid = 2,   // no path: no mesh, or the start or the end is off it
};

class NavPath {
 public:
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<engine::Vector3> corners;

  // Copies as many corners as fit into `results`, from the first; answers how many.
  size_t GetCorners(std::span<engine::Vector3> results) const;
  // No corners, and so no path: the status becomes Invalid.
  void ClearCorners();
};

}  // namespace keelson::navigation
