#pragma once
// One skeleton made from shared data: its bones' pose and what each slot shows. The pose is the bones'
// local values (set up from the data, free to change), and their world transforms in skeleton space,
// worked out from the hierarchy by UpdateWorldTransform. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/skeleton/skeleton_data.h"

namespace keelson::skeleton {

// A 2D affine transform: a point p maps to (a p.x + b p.y + x, c p.x + d p.y + y).
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
  // Translation, then rotation (degrees, counter-clockwise), then scale: scale applies first.
  static Affine2D Local(float x, float y, float rotation, float scaleX, float scaleY);
  engine::Vector2 Apply(engine::Vector2 p) const { return {a * p.x + b * p.y + x, c * p.x + d * p.y + y}; }
  friend Affine2D operator*(const Affine2D& parent, const Affine2D& child);
};

struct Bone {
  const BoneData* data;
  float x, y, rotation, scaleX, scaleY;  // local, from the setup until changed
  Affine2D world;                        // skeleton space, as of the last UpdateWorldTransform
};

struct Slot {
  const SlotData* data;
  const Attachment* attachment;  // null: shows nothing
};

class Skeleton {
 public:
  // In the setup pose, with the attachments of `skin` (falling back on the default skin).
  explicit Skeleton(std::shared_ptr<const SkeletonData> data,
                    std::string skin = std::string(SkeletonData::kDefaultSkin));

  const SkeletonData& Data() const { return *data_; }
  const std::string& SkinName() const { return skin_; }
  std::vector<Bone>& Bones() { return bones_; }
  const std::vector<Bone>& Bones() const { return bones_; }
  // In draw order, back to front.
  const std::vector<Slot>& Slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  const Slot* FindSlot(std::string_view name) const;

  // The attachment of that name for that slot in this skeleton's skin; null when the slot or the
  // attachment is not there.
  const Attachment* GetAttachment(std::string_view slotName, std::string_view attachmentName) const;
  // Shows that attachment in that slot; an empty name shows nothing. Throws std::invalid_argument
  // naming the slot or attachment that is not there.
  void SetAttachment(std::string_view slotName, std::string_view attachmentName);

  // Bones back to their setup values, slots to their setup attachments.
  void SetToSetupPose();
  void UpdateWorldTransform();

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::string skin_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
};

}  // namespace keelson::skeleton
