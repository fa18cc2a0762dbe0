// The skeleton component: built when created and on Rebuild, each build announced; bad data keeps
// the skeleton it had; built by name from a scene description.
#include "platform/skeleton/skeleton_animation.h"

#include <gtest/gtest.h>

#include "platform/assets/component_registry.h"
#include "platform/assets/content_error.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "platform/skeleton/scene_components.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "support/engine_fixture.h"

namespace keelson::skeleton {
namespace {

// Skeletons are built from this text along two paths. The direct tests set the component's public
// fields and call Rebuild themselves; the scene tests go through BuildHero, where creating the
// object builds the skeleton. Both then look at what GetSkeleton returns and at what was
// announced, thrown or logged. The one slot has two attachments, so a test can swap "open" for
// "closed" and see whether a new build brings "open" back.
constexpr const char* kEyes = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "eyes", "bone": "root", "attachment": "open"}],
  "skins": {"default": {"eyes": {"open": {}, "closed": {}}}}})";

class SkeletonAnimationTest : public testing::EngineTest {
 public:
  // The attachments in kEyes give no image, so they look for one of their own name; these two
  // names must match theirs. Public and static because BuildHero, a free function, calls it too.
  static std::vector<std::shared_ptr<assets::Sprite>> Images() {
    return {testing::SolidImage("open", 0xffffffff), testing::SolidImage("closed", 0x000000ff)};
  }
};

TEST_F(SkeletonAnimationTest, EachBuildIsNewInItsSetupPoseAndRaisesTheEvent) {
  // Created without data, the component has no skeleton.
  auto& animation = engine::SceneObject::Create("hero").AddComponent<SkeletonAnimation>();
  EXPECT_EQ(animation.GetSkeleton(), nullptr);
  int rebuilds = 0;
  animation.Rebuilt().Subscribe([&] {
    ++rebuilds;
    EXPECT_TRUE(animation.GetSkeleton());  // in place when the event runs
  });
  animation.skeletonData = testing::SkeletonText(kEyes);
  animation.images = Images();
  animation.Rebuild();
  EXPECT_EQ(rebuilds, 1);
  Skeleton* first = animation.GetSkeleton();
  // Leaves the setup pose on purpose: "open" after the next Rebuild shows that the change was not
  // carried over. The skeleton is fetched again there, as this pointer belongs to the earlier
  // build.
  first->SetAttachment("eyes", "closed");
  animation.Rebuild();
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(animation.GetSkeleton()->FindSlot("eyes")->attachment->name, "open");
  // Null data takes the skeleton away without raising the event, unlike bad data, which leaves the
  // old one in place.
  animation.skeletonData = nullptr;
  animation.Rebuild();
  EXPECT_EQ(animation.GetSkeleton(), nullptr);
  EXPECT_EQ(rebuilds, 2);  // nothing was built
}

TEST_F(SkeletonAnimationTest, BadDataOrAMissingImageIsNamedAndTheOldSkeletonStays) {
  auto& animation = engine::SceneObject::Create("hero").AddComponent<SkeletonAnimation>();
  animation.skeletonData = testing::SkeletonText(kEyes);
  animation.images = Images();
  animation.Rebuild();
  Skeleton* built = animation.GetSkeleton();
  // Subscribed after the good build, so the count stays 0 unless a failed build raises the event.
  int rebuilds = 0;
  animation.Rebuilt().Subscribe([&] { ++rebuilds; });
  // The rows fail at different points: the bone list, the images, the skin. In the second, the
  // slot shows "open", whose image is there, yet the build is refused because "closed" has none:
  // every attachment in this data needs its image, shown or not.
  const struct {
    const char* json;
    std::vector<std::shared_ptr<assets::Sprite>> images;
    const char* skin;
    const char* message;
  } cases[] = {
      {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "torso"}]})", Images(), "default",
       "characters/hero.json: bone 'arm' has the unknown parent 'torso' (parents come first)"},
      {kEyes,
       {testing::SolidImage("open", 0xffffffff)},
       "default",
       "characters/hero.json: the attachment 'closed' shows the image 'closed', which the skeleton "
       "animation's images lack"},
      {kEyes, Images(), "sleepy", "characters/hero.json: there is no skin 'sleepy'"},
  };
  // Each row sets all three fields, so nothing is left over from the bad row before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    animation.skeletonData = testing::SkeletonText(c.json, "characters/hero.json");
    animation.images = c.images;
    animation.skin = c.skin;
    try {
      animation.Rebuild();
      ADD_FAILURE() << "built";
    } catch (const assets::ContentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Compares addresses: the same skeleton, not an equal one built again.
    EXPECT_EQ(animation.GetSkeleton(), built);
  }
  EXPECT_EQ(rebuilds, 0);
}

// A description with these images and the given skeleton text, built.
engine::SceneObject& BuildHero(const std::string& skeleton) {
  // The component types must be registered before the objects are built, since the description
  // names them only as text.
  assets::ComponentRegistry registry;
  RegisterSceneComponents(registry);
  const auto description = assets::SceneDescription::Parse(
      R"({"objects": [{"name": "Hero", "components": [{"type": "SkeletonAnimation", "fields": {
           "skeletonData": {"asset": "hero.json"}, "skin": "default", "sortingOrder": 2,
           "images": [{"asset": "open.png", "type": "sprite"}, {"asset": "closed.png", "type": "sprite"}]}}]}]})",
      "harbor.scene", false);
  const auto images = SkeletonAnimationTest::Images();
  assets::ResolvedAssets loaded;
  // One asset is pushed for each reference, in the order of the description's list. The cast gives
  // the branches a common type, as text and sprite pointers do not convert to each other.
  for (const auto& reference : description.assets)
    loaded.push_back(reference.address == "hero.json"  ? std::shared_ptr<assets::Asset>(testing::SkeletonText(
                                                             skeleton, "characters/hero.json"))
                     : reference.address == "open.png" ? images[0]
                                                       : images[1]);
  return *assets::BuildObjects(description, loaded, "harbor.scene", nullptr, registry).at(0);
}

TEST_F(SkeletonAnimationTest, SceneDescriptionsBuildItWithItsSkeletonAndImages) {
  auto* animation = BuildHero(kEyes).GetComponent<SkeletonAnimation>();
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->SortingOrder(), 2);
  ASSERT_TRUE(animation->GetSkeleton());  // built when created
  EXPECT_EQ(animation->GetSkeleton()->FindSlot("eyes")->attachment->name, "open");
}

// The scene is built all the same; the failure is logged with the object and the file.
TEST_F(SkeletonAnimationTest, BadDataInASceneIsLoggedAndTheObjectHasNoSkeleton) {
  // The null "x" makes the build throw, but the exception does not leave BuildHero: the component
  // is there, without a skeleton.
  auto* animation =
      BuildHero(R"({"bones": [{"name": "root", "x": null}]})").GetComponent<SkeletonAnimation>();
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetSkeleton(), nullptr);
  // Comparing the whole list also shows that the failure was logged once.
  EXPECT_EQ(
      log_.Texts(engine::LogType::Exception),
      std::vector<std::string>{"OnCreate of SkeletonAnimation on \"Hero\" failed: characters/hero.json: bone "
                               "'root': \"x\" is not a number within float range: null"});
}

}  // namespace
}  // namespace keelson::skeleton
