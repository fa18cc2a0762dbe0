#pragma once
// PlayerController: the boat's contacts as the script hears them, and the two angle calls forwarded
// to the boat. Triggers beginning and ending, and collisions beginning, call JsOnPlayerEnter,
// JsOnPlayerExit and JsOnPlayerCollision with the other scene object's name; collisions ending are not
// reported. The contacts arrive after the physics step (contact.h), so a callback may move or destroy
// anything. Inert until the script calls Init. A failing callback's error goes to whoever dispatched
// the contact. Main thread only.
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/physics2d/contact.h"
#include "world/boat/boat_controller.h"

class PlayerController : public keelson::engine::Component, public keelson::physics2d::ContactListener2D {
 public:
  std::function<void(std::string)> JsOnPlayerEnter;
  std::function<void(std::string)> JsOnPlayerExit;
  std::function<void(std::string)> JsOnPlayerCollision;
  keelson::engine::Handle<BoatController> boatControlelr;

  // Finds the boat on the same object, then enables the object's 2D collider.
  void Init();
  // Forwarded to the boat unchanged; nothing before Init.
  void SetAngle(float angle);
  void SetSailAngle(float angle);

  void OnContact2D(const keelson::physics2d::Contact2D& contact) override;

 private:
  void EnableOwnCollider();
};
