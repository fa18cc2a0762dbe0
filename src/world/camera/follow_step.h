#pragma once
// The followers' shared step: a frame-rate-dependent exponential approach to the target's x and y
// plus an offset, at the offset's z. Each frame covers deltaTime * smooth of the remaining distance,
// all of it once that reaches 1.
#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace keelson::world {

// Moves `mover` toward the point and returns the point aimed at.
engine::Vector3 FollowStep(engine::Transform& mover, const engine::Transform& target,
                           engine::Vector3 relationPos, float smooth, float deltaTime);

}  // namespace keelson::world
