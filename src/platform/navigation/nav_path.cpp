/*
 * Hands a found path's corners to callers with fixed buffers, and empties a path back to its
 * no-path state.
 */
#include "platform/navigation/nav_path.h"

#include <algorithm>

namespace keelson::navigation {

size_t NavPath::GetCorners(std::span<engine::Vector3> results) const {
  const size_t n = std::min(results.size(), corners.size());
  std::copy_n(corners.begin(), n, results.begin());
  return n;
}

void NavPath::ClearCorners() {
  corners.clear();
  status = NavPathStatus::Invalid;
}

}  // namespace keelson::navigation
