#pragma once
// The script's path query: a new path between two world points on every call, over every area type.
// The query's own success is not passed on: the caller reads the path's status and corners. Without
// a navigation system or a mesh the path is invalid, with no corners.
#include <memory>

#include "platform/engine/math.h"
#include "platform/navigation/nav_path.h"

class NavManager {
 public:
  static std::shared_ptr<keelson::navigation::NavPath> GetPath(keelson::engine::Vector3 startPos,
                                                              keelson::engine::Vector3 endPos);
};
