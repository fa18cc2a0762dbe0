/*
 * Answers each path query with a newly made path, filled by the active navigation system.
 */
#include "world/nav/nav_manager.h"

#include "platform/navigation/navigation.h"

std::shared_ptr<keelson::navigation::NavPath> NavManager::GetPath(keelson::engine::Vector3 startPos,
                                                                 keelson::engine::Vector3 endPos) {
  auto path = std::make_shared<keelson::navigation::NavPath>();
  // With no active system the path goes back as constructed, so the caller still gets a non-null
  // pointer.
  if (const auto* navigation = keelson::navigation::Navigation::Active())
    navigation->FindPath(startPos, endPos, -1, *path);
  return path;
}
