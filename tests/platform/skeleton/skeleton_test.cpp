// A skeleton made from data: the pose its bone hierarchy gives, and the attachments its slots show.
#include "platform/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace keelson::skeleton {
namespace {

// Poses a three-bone chain read from one small JSON text, and checks where points of its bones
// land and which attachments its slots show. A skeleton leaves its constructor already in the
// setup pose, world transforms included. From then on a bone's own values and its world transform
// can disagree until UpdateWorldTransform or SetToSetupPose runs. The skin named at construction
// is searched first for an attachment, then "default". Each test parses the text afresh, so a
// change made in one does not reach another.
constexpr const char* kArm = R"({
  "bones": [{"name": "root", "x": 10, "y": 0},
            {"name": "upper", "parent": "root", "x": 0, "y": 1, "rotation": 90, "scaleX": 2},
            {"name": "lower", "parent": "upper", "x": 1, "y": 0, "rotation": -90, "scaleY": 3}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "eyes", "bone": "upper", "attachment": "open"}],
  "skins": {"default": {"body": {"body": {}}, "eyes": {"open": {}, "closed": {}}},
            "sleepy": {"eyes": {"open": {"image": "half_open"}}}}})";

// Turning by degrees is done in floats, so a point may miss its whole numbers by a rounding error.
void ExpectPoint(engine::Vector2 got, engine::Vector2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
}

TEST(SkeletonPose, WorldTransformsComposeDownTheHierarchy) {
  Skeleton skeleton(SkeletonData::Parse(kArm, "arm.json"));
  const auto& bones = skeleton.Bones();
  // root: moved by (10, 0). upper: 1 up from root, turned a quarter left, stretched twice along its x.
  // lower: 1 along upper's x (2 units up, by upper's scale and turn), turned back, stretched along y.
  const struct {
    size_t bone;
    engine::Vector2 local, world;
  } cases[] = {
      {0, {0, 0}, {10, 0}}, {0, {1, 0}, {11, 0}}, {1, {0, 0}, {10, 1}}, {1, {1, 0}, {10, 3}},
      {1, {0, 1}, {9, 1}},  {2, {0, 0}, {10, 3}}, {2, {1, 0}, {11, 3}}, {2, {0, 1}, {10, 9}},
  };
  // The last case goes through all three bones: lower's (0, 1) is stretched to (0, 3) and turned
  // to (3, 0), moved to (4, 0) in upper, doubled to 8 and turned upwards, then added to upper's
  // origin (10, 1), which gives (10, 9).
  for (const auto& c : cases) {
    SCOPED_TRACE(bones[c.bone].data->name);
    ExpectPoint(bones[c.bone].world.Apply(c.local), c.world);
  }
}

TEST(SkeletonPose, ChangedBonesMoveTheirChildrenOnTheNextUpdateAndTheSetupPoseRestoresThem) {
  Skeleton skeleton(SkeletonData::Parse(kArm, "arm.json"));
  skeleton.FindBone("root")->x = 0;
  skeleton.FindBone("upper")->rotation = 0;
  ExpectPoint(skeleton.Bones()[2].world.Apply({}), {10, 3});  // not yet updated
  skeleton.UpdateWorldTransform();
  // With root at x 0 and upper unturned, lower's offset of 1 along upper's x counts double: (0 + 2
  // * 1, 1).
  ExpectPoint(skeleton.Bones()[2].world.Apply({}), {2, 1});
  skeleton.SetToSetupPose();
  // No update is called in between, so restoring the setup pose has to recompute the world
  // transforms too.
  ExpectPoint(skeleton.Bones()[2].world.Apply({}), {10, 3});
  EXPECT_EQ(skeleton.FindBone("hand"), nullptr);
}

TEST(SkeletonAttachments, LookUpBySlotAndNameInTheSkinThenTheDefault) {
  Skeleton plain(SkeletonData::Parse(kArm, "arm.json"));
  Skeleton sleepy(SkeletonData::Parse(kArm, "arm.json"), "sleepy");
  const struct {
    const Skeleton* skeleton;
    const char* slot;
    const char* name;
    const char* image;  // null: none
  } cases[] = {
      {&plain, "eyes", "open", "open"},       {&plain, "eyes", "closed", "closed"},
      {&sleepy, "eyes", "open", "half_open"}, {&sleepy, "eyes", "closed", "closed"},
      {&plain, "eyes", "body", nullptr},      {&plain, "nose", "open", nullptr},
      {&plain, "", "open", nullptr},          {&plain, "eyes", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.slot) + "/" + c.name);
    // The slot is part of the key: "body" is an attachment of the slot "body", so asking for it
    // under "eyes" finds nothing.
    const Attachment* a = c.skeleton->GetAttachment(c.slot, c.name);
    if (!c.image) {
      EXPECT_EQ(a, nullptr);
      continue;
    }
    ASSERT_TRUE(a);
    EXPECT_EQ(a->image, c.image);
  }
  EXPECT_EQ(sleepy.FindSlot("eyes")->attachment->image, "half_open");  // the setup pose in its skin
}

TEST(SkeletonAttachments, SettingOneShowsItAndUnknownNamesAreRefusedLeavingTheSlotAsItWas) {
  Skeleton skeleton(SkeletonData::Parse(kArm, "arm.json"));
  // Held through the whole test, so setting an attachment must change this slot in place, not
  // replace it.
  const Slot& eyes = *skeleton.FindSlot("eyes");
  EXPECT_EQ(eyes.attachment->name, "open");
  skeleton.SetAttachment("eyes", "closed");
  EXPECT_EQ(eyes.attachment->name, "closed");
  EXPECT_THROW(
      try { skeleton.SetAttachment("eyes", "body"); } catch (const std::invalid_argument& e) {
        // EXPECT_THROW checks the type alone, so the message is compared here and the exception
        // thrown on to it.
        EXPECT_STREQ(e.what(), "slot 'eyes' has no attachment 'body'");
        throw;
      },
      std::invalid_argument);
  EXPECT_THROW(
      try { skeleton.SetAttachment("nose", "open"); } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the skeleton has no slot 'nose'");
        throw;
      },
      std::invalid_argument);
  EXPECT_EQ(eyes.attachment->name, "closed");
  skeleton.SetAttachment("eyes", "");
  EXPECT_EQ(eyes.attachment, nullptr);
  // Starts from a slot that shows nothing, so the setup pose must bring back attachments as well
  // as bones.
  skeleton.SetToSetupPose();
  EXPECT_EQ(eyes.attachment->name, "open");
}

}  // namespace
}  // namespace keelson::skeleton
