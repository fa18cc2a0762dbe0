/*
 * Routes physics contacts to script callbacks and passes two angles to a boat. Init looks the boat
 * up and then enables the colliders; the angle calls go through the stored handle each time and do
 * nothing when it yields no boat.
 */
#include "world/boat/player_controller.h"

#include "platform/engine/scene_object.h"
#include "platform/physics2d/components.h"

using keelson::physics2d::Contact2D;
using keelson::physics2d::ContactKind;

void PlayerController::Init() {
  BoatController* boat = Owner().GetComponent<BoatController>();
  // HandleOf takes an object, so a missing boat gets an empty handle, which also replaces one left
  // by an earlier Init.
  boatControlelr = boat ? keelson::engine::HandleOf(*boat) : keelson::engine::Handle<BoatController>();
  EnableOwnCollider();
}

void PlayerController::EnableOwnCollider() {
  // Enables every 2D collider on the object, not just the first.
  for (const auto& c : Owner().Components())
    if (auto* collider = dynamic_cast<keelson::physics2d::Collider2D*>(c.get())) collider->SetEnabled(true);
}

void PlayerController::SetAngle(float angle) {
  if (BoatController* boat = boatControlelr.Get()) boat->SetAngle(angle);
}

void PlayerController::SetSailAngle(float angle) {
  if (BoatController* boat = boatControlelr.Get()) boat->SetSailAngle(angle);
}

void PlayerController::OnContact2D(const Contact2D& contact) {
  const std::function<void(std::string)>* callback = nullptr;
  switch (contact.kind) {
    case ContactKind::TriggerEnter:
      callback = &JsOnPlayerEnter;
      break;
    case ContactKind::TriggerExit:
      callback = &JsOnPlayerExit;
      break;
    case ContactKind::CollisionEnter:
      callback = &JsOnPlayerCollision;
      break;
    // Leaves while callback is still null, since the code after the switch dereferences it.
    case ContactKind::CollisionExit:
      return;
  }
  // The contact keeps the name of an object destroyed before it was handed out.
  if (*callback) (*callback)(contact.otherName);
}
