#pragma once
// ShipFollow: an object that follows its target as CameraFollow does, but only while it is farther
// than distanceBetween from the target itself (z included; at exactly that distance it stays), and
// forwards the hull and sail angles to a boat. It moves after every update of the frame. Main thread
// only.
#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "world/boat/boat_controller.h"

class ShipFollow : public keelson::engine::Component {
 public:
  keelson::engine::Vector3 targetPosition{0, 0, 0};
  keelson::engine::Vector3 relationPos{0, 0, 0};
  keelson::engine::Handle<keelson::engine::Transform> follow;
  keelson::engine::Handle<keelson::engine::Transform> myTf;
  keelson::engine::Handle<BoatController> boatControlelr;
  float distanceBetween = 3;
  float smooth = 1;
  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("relationPos", &ShipFollow::relationPos,
                             "Added to the target's x and y; z is the object's own z"),
      keelson::engine::Field("boatControlelr", &ShipFollow::boatControlelr, "The boat the angle calls turn"),
      keelson::engine::Field("distanceBetween", &ShipFollow::distanceBetween,
                             "It moves only while farther than this from the target"),
      keelson::engine::Field("smooth", &ShipFollow::smooth, "The share of the way covered per second"));

  // Follows the object's transform from now on; null leaves it idle.
  void SetTarget(keelson::engine::SceneObject* player);
  // Forwarded to the boat unchanged; nothing without one.
  void SetAngle(float angle);
  void SetSailAngle(float angle);

 protected:
  void OnStart() override;
  void OnLateFrame(const keelson::engine::FrameStep& step) override;
};
