/*
 * Moves its object toward a target in the late frame and passes two angles to a boat. OnStart must
 * have stored the object's own transform in myTf before any movement happens.
 */
#include "world/camera/ship_follow.h"

#include "world/camera/follow_step.h"

using keelson::engine::Transform;

void ShipFollow::OnStart() { myTf = keelson::engine::HandleOf(Owner().GetTransform()); }

void ShipFollow::SetTarget(keelson::engine::SceneObject* player) {
  follow = player ? keelson::engine::HandleOf(player->GetTransform()) : keelson::engine::Handle<Transform>();
}

void ShipFollow::SetAngle(float angle) {
  if (BoatController* boat = boatControlelr.Get()) boat->SetAngle(angle);
}

void ShipFollow::SetSailAngle(float angle) {
  if (BoatController* boat = boatControlelr.Get()) boat->SetSailAngle(angle);
}

void ShipFollow::OnLateFrame(const keelson::engine::FrameStep& step) {
  const Transform* target = follow.Get();
  Transform* mover = myTf.Get();
  if (!target || !mover) return;
  // Measured to the target, not to the point offset by relationPos. With distanceBetween 3, a
  // target 5 away lets it move; one 3 away does not.
  if ((target->Position() - mover->Position()).Magnitude() <= distanceBetween) return;
  targetPosition = keelson::world::FollowStep(*mover, *target, relationPos, smooth, step.deltaTime);
}
