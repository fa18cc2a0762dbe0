/*
 * Stacks two cameras at start, then moves its own object toward the target in each late frame
 * through FollowStep. Without a live target the frame step returns early and targetPosition keeps
 * its last value.
 */
#include "world/camera/camera_follow.h"

#include "world/camera/camera_manager.h"
#include "world/camera/follow_step.h"

using keelson::engine::Camera;
using keelson::engine::SceneObject;

void CameraFollow::OnStart() {
  Camera* own = Owner().GetComponent<Camera>();
  CameraManager* manager = CameraManager::Instance();
  // Each call adds at the front, so the own camera must come second.
  manager->AddCameraToStack(worldCamera.Get());
  manager->AddCameraToStack(own);
  Owner().GetTransform().SetLocalEulerAngles({-30, 0, 0});
  if (SceneObject* player = SceneObject::Find("Player")) SetTarget(player);
}

void CameraFollow::SetTarget(SceneObject* player) {
  follow = player ? keelson::engine::HandleOf(player->GetTransform())
                  : keelson::engine::Handle<keelson::engine::Transform>();
}

void CameraFollow::OnLateFrame(const keelson::engine::FrameStep& step) {
  const keelson::engine::Transform* target = follow.Get();
  if (!target) return;
  // With smooth 3 and a 0.02 s frame, the step covers 0.06 of the remaining way.
  targetPosition =
      keelson::world::FollowStep(Owner().GetTransform(), *target, relationPos, smooth, step.deltaTime);
}
