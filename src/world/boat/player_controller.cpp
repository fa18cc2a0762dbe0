#include "world/boat/player_controller.h"

#include "platform/engine/scene_object.h"

using keelson::physics2d::Contact2D;
using keelson::physics2d::ContactKind;

void PlayerController::Init() {
  BoatController* boat = Owner().GetComponent<BoatController>();
  boatControlelr = boat ? keelson::engine::HandleOf(*boat) : keelson::engine::Handle<BoatController>();
  EnableOwnCollider();
}

// The 2D collider type comes with the physics layer; until it is in, there is no collider here to
// enable, and a boat's collider is whatever its scene made it.
void PlayerController::EnableOwnCollider() {}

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
    case ContactKind::CollisionExit:
      return;
  }
  if (!*callback) return;
  // An object destroyed before the contact is handed out has no name left to give.
  const keelson::engine::SceneObject* other = contact.other.Get();
  (*callback)(other ? other->Name() : std::string());
}
