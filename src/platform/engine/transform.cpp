#include "platform/engine/transform.h"

#include "platform/engine/draw_changes.h"
#include "platform/engine/scene_object.h"

namespace keelson::engine {

Transform* Transform::Parent() const {
  auto* parent = owner_.Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

void Transform::MarkMoved() {
  if (stale_) return;
  stale_ = true;
  ++version_;
  // A stale transform was read by no renderer since it was marked, so nothing it drew is kept.
  if (drawn_) DrawChanges::Note();
  for (SceneObject* child : owner_.Children()) child->GetTransform().MarkMoved();
}

// A stale transform's ancestors may be fresh, never the other way round: a child is refreshed from
// its parent's world values, which refreshes the parent first.
void Transform::Refresh() const {
  const Transform* parent = Parent();
  if (!parent) {
    position_ = localPosition_;
    rotation_ = localRotation_;
    lossyScale_ = localScale_;
  } else {
    const Vector3 parentScale = parent->LossyScale();
    position_ = parent->Position() + parent->Rotation().Rotate(Vector3::Scale(parentScale, localPosition_));
    rotation_ = parent->Rotation() * localRotation_;
    lossyScale_ = Vector3::Scale(parentScale, localScale_);
  }
  stale_ = false;
}

void Transform::SetPosition(Vector3 world) {
  const Transform* parent = Parent();
  if (!parent) return SetLocalPosition(world);
  const Vector3 unrotated = parent->Rotation().Inverse().Rotate(world - parent->Position());
  const Vector3 s = parent->LossyScale();
  auto divide = [](float a, float b) { return b == 0 ? 0 : a / b; };
  SetLocalPosition({divide(unrotated.x, s.x), divide(unrotated.y, s.y), divide(unrotated.z, s.z)});
}

void Transform::SetRotation(Quaternion world) {
  const Transform* parent = Parent();
  SetLocalRotation(parent ? parent->Rotation().Inverse() * world : world);
}

}  // namespace keelson::engine
