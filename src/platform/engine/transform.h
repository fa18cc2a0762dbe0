#pragma once
// Position, rotation and scale of a scene object relative to its parent, and their world values. A
// transform lives and dies with its scene object; others hold it by weak handle. World values are kept
// until the transform or one of its ancestors changes; Version() tells those who keep what they made
// from them (a sprite's quad) that they may have changed.
#include <cstdint>

#include "platform/engine/engine_object.h"
#include "platform/engine/math.h"

namespace keelson::engine {

class SceneObject;

class Transform final : public EngineObject {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkMoved();
  }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    MarkMoved();
  }
  Vector3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::FromEuler(degrees)); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkMoved();
  }

  Vector3 Position() const {
    if (stale_) Refresh();
    return position_;
  }
  void SetPosition(Vector3 world);
  Quaternion Rotation() const {
    if (stale_) Refresh();
    return rotation_;
  }
  void SetRotation(Quaternion world);
  Vector3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::FromEuler(degrees)); }
  // The product of the scales up the parent chain (no shear).
  Vector3 LossyScale() const {
    if (stale_) Refresh();
    return lossyScale_;
  }
  // Changes whenever the world values may have: this transform's or an ancestor's change, or a new parent.
  uint32_t Version() const { return version_; }
  // A renderer that reports its changes draws from this transform: from now on its changes count in
  // DrawChanges.
  void MarkDrawn() const { drawn_ = true; }

  SceneObject& Owner() const { return owner_; }
  Transform* Parent() const;

 private:
  friend class SceneObject;
  // The world values of this transform and its descendants are to be worked out again. A stale
  // transform's descendants are stale already, so the walk stops there.
  void MarkMoved();
  void Refresh() const;

  SceneObject& owner_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  mutable Vector3 position_;
  mutable Quaternion rotation_;
  mutable Vector3 lossyScale_{1, 1, 1};
  mutable bool stale_ = true;
  mutable bool drawn_ = false;
  uint32_t version_ = 0;
};

}  // namespace keelson::engine
