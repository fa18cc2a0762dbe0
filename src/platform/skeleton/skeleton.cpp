/*
 * Poses one skeleton over shared constant data and resolves what its slots show. The constructor
 * fills bones and slots in the data's order, so an index found in the data fits both vectors, then
 * takes the setup pose. Changes to a bone's local values reach the world transforms only when
 * UpdateWorldTransform runs.
 */
#include "platform/skeleton/skeleton.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/assets/printable.h"

namespace keelson::skeleton {

Affine2D Affine2D::Local(float x, float y, float rotation, float scaleX, float scaleY) {
  const float radians = rotation * std::numbers::pi_v<float> / 180;
  const float cos = std::cos(radians), sin = std::sin(radians);
  // With rotation 90, scaleX 2 and scaleY 1, the point (1, 0) lands at (x, y + 2).
  return {cos * scaleX, -sin * scaleY, sin * scaleX, cos * scaleY, x, y};
}

// Applies q first, then p, so the parent stands on the left.
Affine2D operator*(const Affine2D& p, const Affine2D& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,       p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.a * q.x + p.b * q.y + p.x, p.c * q.x + p.d * q.y + p.y};
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data, std::string skin)
    : data_(std::move(data)), skin_(std::move(skin)) {
  // The zeros and ones are placeholders that SetToSetupPose overwrites. The pointers lead into
  // data_, which the skeleton keeps alive.
  for (const BoneData& b : data_->Bones()) bones_.push_back({&b, 0, 0, 0, 1, 1, {}});
  for (const SlotData& s : data_->Slots()) slots_.push_back({&s, nullptr});
  SetToSetupPose();
}

Bone* Skeleton::FindBone(std::string_view name) {
  const auto index = data_->FindBone(name);
  return index ? &bones_[*index] : nullptr;
}

const Slot* Skeleton::FindSlot(std::string_view name) const {
  const auto index = data_->FindSlot(name);
  return index ? &slots_[*index] : nullptr;
}

const Attachment* Skeleton::GetAttachment(std::string_view slotName, std::string_view attachmentName) const {
  const auto slot = data_->FindSlot(slotName);
  return slot ? data_->FindAttachment(skin_, *slot, attachmentName) : nullptr;
}

void Skeleton::SetAttachment(std::string_view slotName, std::string_view attachmentName) {
  const auto slot = data_->FindSlot(slotName);
  if (!slot) throw std::invalid_argument("the skeleton has no slot '" + assets::Printable(slotName) + "'");
  if (attachmentName.empty()) {
    slots_[*slot].attachment = nullptr;
    return;
  }
  // Looked up before the slot is touched, so a throw leaves the old attachment showing.
  const Attachment* attachment = data_->FindAttachment(skin_, *slot, attachmentName);
  if (!attachment)
    throw std::invalid_argument("slot '" + assets::Printable(slotName) + "' has no attachment '" +
                                assets::Printable(attachmentName) + "'");
  slots_[*slot].attachment = attachment;
}

void Skeleton::SetToSetupPose() {
  for (Bone& bone : bones_) {
    const BoneData& b = *bone.data;
    bone.x = b.x, bone.y = b.y, bone.rotation = b.rotation, bone.scaleX = b.scaleX, bone.scaleY = b.scaleY;
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    const std::string& name = slots_[i].data->attachment;
    // A setup attachment that is not found leaves the slot empty, where SetAttachment would throw.
    slots_[i].attachment = name.empty() ? nullptr : data_->FindAttachment(skin_, i, name);
  }
  UpdateWorldTransform();
}

void Skeleton::UpdateWorldTransform() {
  // Parents come before their children, so one pass in order sees every parent done.
  for (Bone& bone : bones_) {
    const Affine2D local = Affine2D::Local(bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY);
    // A parent at (10, 0) turned 90 degrees, unscaled, puts a child with local position (5, 0) at
    // (10, 5).
    bone.world = bone.data->parent ? bones_[*bone.data->parent].world * local : local;
  }
}

}  // namespace keelson::skeleton
