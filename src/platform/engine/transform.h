#pragma once
// Position, rotation and scale of a scene object relative to its parent, and their world values. A
// transform lives and dies with its scene object; others hold it by weak handle.
#include "platform/engine/engine_object.h"
#include "platform/engine/math.h"

namespace keelson::engine {

class SceneObject;

class Transform final : public EngineObject {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::FromEuler(degrees); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  void SetRotation(Quaternion world);
  Vector3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::FromEuler(degrees)); }
  // The product of the scales up the parent chain (no shear).
  Vector3 LossyScale() const;

  SceneObject& Owner() const { return owner_; }
  Transform* Parent() const;

 private:
  SceneObject& owner_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
};

}  // namespace keelson::engine
