#pragma once
// CameraFollow: a camera that follows its target in the x-y plane at a fixed z, after every update
// of the frame (the late frame), so it sees where the frame's movement left the target. Its start
// step stacks the world camera and then its own camera on the CameraManager's base camera, tilts
// itself to (-30, 0, 0) and takes the active object named "Player" as its target when there is one.
// Main thread only.
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

class CameraFollow : public keelson::engine::Component {
 public:
  float distanceAway = 5;
  float distanceUp = 2;
  float smooth = 3;
  keelson::engine::Vector3 targetPosition{0, 0, 0};
  keelson::engine::Vector3 relationPos{0, 0, 0};
  keelson::engine::Handle<keelson::engine::Transform> follow;
  keelson::engine::Handle<keelson::engine::Camera> worldCamera;
  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("distanceAway", &CameraFollow::distanceAway,
                             "Kept for the script; following ignores it"),
      keelson::engine::Field("distanceUp", &CameraFollow::distanceUp,
                             "Kept for the script; following ignores it"),
      keelson::engine::Field("smooth", &CameraFollow::smooth,
                             "The share of the way covered per second (a frame covers frame time times it)"),
      keelson::engine::Field("relationPos", &CameraFollow::relationPos,
                             "Added to the target's x and y; z is the camera's own z"),
      keelson::engine::Field("worldCamera", &CameraFollow::worldCamera,
                             "A camera stacked on the base camera, under this one, at start"));

  // Follows the object's transform from now on; null leaves the camera idle.
  void SetTarget(keelson::engine::SceneObject* player);

 protected:
  void OnStart() override;
  void OnLateFrame(const keelson::engine::FrameStep& step) override;
};
