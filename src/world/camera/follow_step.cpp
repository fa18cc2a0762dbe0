#include "world/camera/follow_step.h"

#include <algorithm>

namespace keelson::world {

engine::Vector3 FollowStep(engine::Transform& mover, const engine::Transform& target,
                           engine::Vector3 relationPos, float smooth, float deltaTime) {
  const engine::Vector3 follow = target.Position();
  const engine::Vector3 aim{follow.x + relationPos.x, follow.y + relationPos.y, relationPos.z};
  const float t = std::clamp(deltaTime * smooth, 0.0f, 1.0f);
  if (!(t > 0)) return aim;  // not moving, or a rate that is not a number
  const engine::Vector3 p = mover.Position();
  mover.SetPosition(t == 1 ? aim : p + (aim - p) * t);  // lands exactly
  return aim;
}

}  // namespace keelson::world
