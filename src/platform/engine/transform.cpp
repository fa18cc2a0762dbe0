/*
 * Derives world position, rotation and scale from local values by walking up the owners' parents
 * on each read; no world value is stored, so a moved parent shows in its descendants at once. The
 * setters undo the parent's transform to get the local value.
 */
#include "platform/engine/transform.h"

#include "platform/engine/scene_object.h"

namespace keelson::engine {

Transform* Transform::Parent() const {
  auto* parent = owner_.Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

Vector3 Transform::Position() const {
  const Transform* parent = Parent();
  if (!parent) return localPosition_;
  return parent->Position() + parent->Rotation().Rotate(Vector3::Scale(parent->LossyScale(), localPosition_));
}

void Transform::SetPosition(Vector3 world) {
  const Transform* parent = Parent();
  if (!parent) {
    localPosition_ = world;
    return;
  }
  const Vector3 unrotated = parent->Rotation().Inverse().Rotate(world - parent->Position());
  const Vector3 s = parent->LossyScale();
  // An axis the parents scale to zero cannot be undone, so its local value becomes 0. Otherwise,
  // an unrotated parent at x 10 with scale 2 turns world x 16 into (16 - 10) / 2 = 3.
  auto divide = [](float a, float b) { return b == 0 ? 0 : a / b; };
  localPosition_ = {divide(unrotated.x, s.x), divide(unrotated.y, s.y), divide(unrotated.z, s.z)};
}

Quaternion Transform::Rotation() const {
  const Transform* parent = Parent();
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  const Transform* parent = Parent();
  localRotation_ = parent ? parent->Rotation().Inverse() * world : world;
}

Vector3 Transform::LossyScale() const {
  const Transform* parent = Parent();
  return parent ? Vector3::Scale(parent->LossyScale(), localScale_) : localScale_;
}

}  // namespace keelson::engine
