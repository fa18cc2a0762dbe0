/*
 * Steers the boat by writing local rotations and swaps the shader on its model. Creation takes the
 * hull's handle, the base angles and both shaders; the later calls work from those. Angles are set
 * from the base values and not added to the current ones, so repeating a call changes nothing.
 */
#include "world/boat/boat_controller.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine_log.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"

using keelson::engine::EngineLog;
using keelson::engine::HandleOf;
using keelson::engine::MeshRenderer;
using keelson::engine::SceneObject;
using keelson::engine::Shader;

void BoatController::OnCreate() {
  const auto& children = Owner().Children();
  // Taken once: a child added later does not become the hull that SetAngle turns, whereas
  // setShipShader looks up the first child on each call.
  if (!children.empty()) shipTrans = HandleOf(children[0]->GetTransform());
  // Overwrites the base angles, so other values have to be set after creation.
  myTransAngles = {0, 0, 0};
  transSailAngles = {0, 180, 90};
  battelShader = Shader::Find(kBattleShaderName);
  defaultShader = Shader::Find(kDefaultShaderName);
}

void BoatController::SetAngle(float angle) {
  if (!std::isfinite(angle)) return;
  keelson::engine::Transform* hull = shipTrans.Get();
  if (!hull)
    throw std::runtime_error("BoatController on '" + Owner().Name() +
                             "' has no hull to turn: its object had no child when the boat was made");
  hull->SetLocalEulerAngles({myTransAngles.x, myTransAngles.y, -angle});
}

void BoatController::SetSailAngle(float angle) {
  if (!std::isfinite(angle)) return;
  // With the base angles (0, 180, 90), an angle of 30 gives (0, 180, 60).
  const keelson::engine::Vector3 angles{transSailAngles.x, transSailAngles.y, transSailAngles.z - angle};
  // Sails that have been destroyed are skipped.
  for (const auto& sail : transSail)
    if (keelson::engine::Transform* t = sail.Get()) t->SetLocalEulerAngles(angles);
}

void BoatController::SetBattleShader() { setShipShader(battelShader, kBattleShaderName, warnedBattle_); }

void BoatController::recoverShader() { setShipShader(defaultShader, kDefaultShaderName, warnedDefault_); }

void BoatController::setShipShader(const std::shared_ptr<const Shader>& shader, std::string_view name,
                                   bool& warned) {
  if (!shader) {
    // The caller passes its own flag by reference, so each shader warns separately.
    if (!std::exchange(warned, true))
      EngineLog::Warning("BoatController on '" + Owner().Name() + "': no shader \"" + std::string(name) +
                         "\" was found; the boat keeps the materials it has");
    return;
  }
  const auto& children = Owner().Children();
  if (children.empty()) return;
  // Walks depth first with its own stack. The hull only seeds it; shaders are set on children as
  // they are found, which leaves the hull's own material alone.
  std::vector<SceneObject*> stack{children[0]};
  while (!stack.empty()) {
    SceneObject* node = stack.back();
    stack.pop_back();
    for (SceneObject* child : node->Children()) {
      // A descendant without a mesh (a bone, a group) is passed through.
      if (auto* renderer = child->GetComponent<MeshRenderer>()) renderer->GetMaterial().SetShader(shader);
      stack.push_back(child);
    }
  }
}
