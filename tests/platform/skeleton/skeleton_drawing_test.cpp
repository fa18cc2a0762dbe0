// Skeletons drawn through the renderer on llvmpipe: each slot's attachment a quad, in draw order,
// placed by its bone and the object's transform.
#include <gtest/gtest.h>

#include "platform/render/render_fixture.h"
#include "platform/skeleton/skeleton_animation.h"
#include "platform/skeleton/skeleton_fixture.h"

namespace keelson::skeleton {
namespace {

// The screen spans -0.32 to 0.32 (render_fixture.h). "back" (blue, 0.3 square) and "body" (red,
// 0.4 x 0.2 below the centre) are on the root; "eyes" (green, 0.1 square) on a head bone at
// (0.1, 0.1), turned 45 degrees.
constexpr const char* kFace = R"({
  "bones": [{"name": "root"}, {"name": "head", "parent": "root", "x": 0.1, "y": 0.1, "rotation": 45}],
  "slots": [{"name": "back", "bone": "root", "attachment": "back"},
            {"name": "body", "bone": "root", "attachment": "body"},
            {"name": "eyes", "bone": "head", "attachment": "open"}],
  "skins": {"default": {
    "back": {"back": {"width": 0.3, "height": 0.3}},
    "body": {"body": {"y": -0.1, "width": 0.4, "height": 0.2}},
    "eyes": {"open": {"width": 0.1, "height": 0.1}, "closed": {"width": 0.1, "height": 0.02}}}}})";

constexpr uint32_t kBlack = 0x000000ff, kBlue = 0x0000ffff, kRed = 0xff0000ff, kGreen = 0x00ff00ff,
                   kWhite = 0xffffffff;

class SkeletonDrawing : public testing::RenderTest {
 protected:
  SkeletonAnimation& AddFace() {
    auto& animation = engine::SceneObject::Create("face").AddComponent<SkeletonAnimation>();
    animation.skeletonData = testing::SkeletonText(kFace);
    animation.images = {testing::SolidImage("back", kBlue), testing::SolidImage("body", kRed),
                        testing::SolidImage("open", kGreen), testing::SolidImage("closed", kWhite)};
    animation.Rebuild();
    return animation;
  }
};

TEST_F(SkeletonDrawing, SlotsDrawInOrderWhereTheirBonesPutThem) {
  AddCamera();
  AddFace();
  const auto pixels = Draw();
  const struct {
    const char* what;
    int x, y;
    uint32_t color;
  } cases[] = {
      {"back alone", 32, 24, kBlue},
      {"body over back", 32, 40, kRed},
      {"body beyond back", 50, 50, kRed},
      {"eyes at the head", 42, 22, kGreen},
      {"eyes turned: a corner", 42, 16, kGreen},
      {"outside", 5, 5, kBlack},
      {"below the body", 32, 56, kBlack},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelAt(pixels, c.x, c.y), c.color) << c.what;
  ExpectGolden("skeleton_face", pixels);
}

TEST_F(SkeletonDrawing, AttachmentsSetByNameAndTheObjectsTransformChangeThePicture) {
  AddCamera();
  auto& face = AddFace();
  face.GetSkeleton()->SetAttachment("eyes", "closed");
  face.GetSkeleton()->SetAttachment("back", "");
  auto pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 42, 22), kWhite);
  EXPECT_EQ(PixelAt(pixels, 42, 16), kBlack);  // the closed eyes are thin
  EXPECT_EQ(PixelAt(pixels, 32, 24), kBlack);  // no back
  face.Owner().GetTransform().SetPosition({-0.1f, 0, 0});
  face.GetSkeleton()->FindBone("head")->y = 0.2f;
  pixels = Draw();
  EXPECT_EQ(PixelAt(pixels, 32, 12), kWhite);  // moved with the object and its bone
  EXPECT_EQ(PixelAt(pixels, 42, 22), kBlack);
  EXPECT_EQ(PixelAt(pixels, 14, 40), kRed);
}

}  // namespace
}  // namespace keelson::skeleton
