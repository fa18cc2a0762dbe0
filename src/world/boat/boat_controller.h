#pragma once
// BoatController: the player's boat as the script steers it. The hull is the object's first child,
// turned in the picture plane to -angle; every sail in transSail gets the same rotation, its base
// angles less the sail angle on z. The model under the hull shows either the normal character shader
// or the battle one: the switch walks every descendant of the hull (the hull itself keeps its own)
// and sets the shader of each mesh renderer's own material. Angles are degrees, written unchanged;
// one that is not a finite number is ignored, since it would turn every transform below into NaN.
// Main thread only.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"

class BoatController : public keelson::engine::Component {
 public:
  static constexpr std::string_view kDefaultShaderName = "KS/MainCharactor";
  static constexpr std::string_view kBattleShaderName = "KS/battelCharactor";

  std::vector<keelson::engine::Handle<keelson::engine::Transform>> transSail;
  keelson::engine::Handle<keelson::engine::Transform> shipTrans;
  keelson::engine::Vector3 myTransAngles{0, 0, 0};
  keelson::engine::Vector3 transSailAngles{0, 180, 90};
  std::shared_ptr<const keelson::engine::Shader> defaultShader;
  std::shared_ptr<const keelson::engine::Shader> battelShader;
  static constexpr auto kFields = keelson::engine::Fields(keelson::engine::Field(
      "transSail", &BoatController::transSail, "The sail transforms SetSailAngle turns"));

  // The hull's local rotation becomes (myTransAngles.x, myTransAngles.y, -angle). Throws when the
  // boat had no child to be its hull.
  void SetAngle(float angle);
  // Every sail's local rotation becomes transSailAngles less angle on z.
  void SetSailAngle(float angle);
  void SetBattleShader();
  void recoverShader();

 protected:
  void OnCreate() override;

 private:
  // Sets the shader of every descendant's mesh renderer below the hull. A shader that is missing
  // leaves the materials as they are, with one warning per shader and boat.
  void setShipShader(const std::shared_ptr<const keelson::engine::Shader>& shader, std::string_view name,
                     bool& warned);

  bool warnedDefault_ = false;
  bool warnedBattle_ = false;
};
