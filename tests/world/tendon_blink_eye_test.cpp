// The eye blink on a real skeleton component with the engine's seeded random generator, watched frame
// by frame at 60 frames a second.
#include "world/blink/tendon_blink_eye.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets/component_registry.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/skeleton/scene_components.h"
#include "platform/skeleton/skeleton_animation.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "support/engine_fixture.h"

namespace {

namespace engine = keelson::engine;
using keelson::skeleton::SkeletonAnimation;

constexpr const char* kEyes = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "eyes", "bone": "root", "attachment": "open"}],
  "skins": {"default": {"eyes": {"open": {}, "closed": {}}}}})";
// The same skeleton without the closed attachment, for swapping in under a component that is
// already blinking.
constexpr const char* kNoClosedEyes = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "eyes", "bone": "root", "attachment": "open"}],
  "skins": {"default": {"eyes": {"open": {}}}}})";
constexpr double kFrame = 1.0 / 60;

// One switch of the eyes slot: the game time after the frame in which it was seen, and the
// attachment shown from then on.
struct Change {
  double time;
  std::string shown;
};

class TendonBlinkEyeTest : public keelson::testing::EngineTest {
 protected:
  TendonBlinkEyeTest() {
    // The fixed seed makes the waits the same on each run. The checks on the shortest and longest
    // interval rely on particular draws, so another seed may need them looked at again.
    engine::Random::InitState(20260104);
    animation_ = &object_.AddComponent<SkeletonAnimation>();
    animation_->skeletonData = keelson::testing::SkeletonText(kEyes);
    animation_->images = {keelson::testing::SolidImage("open", 0xffffffff),
                          keelson::testing::SolidImage("closed", 0x000000ff)};
    // The skeleton is built before the blink component is added, so here the component finds one
    // ready. The test from a scene description covers the opposite order.
    animation_->Rebuild();
    blink_ = &object_.AddComponent<TendonBlinkEye>();
    blink_->eyesSlot = "eyes";
    blink_->eyesOpenAttachment = "open";
    blink_->blinkAttachment = "closed";
  }

  // Gives an empty string when the skeleton, the slot or its attachment is absent. It reads
  // through animation_, so that must point to a live component.
  std::string Shown() const {
    const auto* skeleton = animation_->GetSkeleton();
    const auto* slot = skeleton ? skeleton->FindSlot("eyes") : nullptr;
    return slot && slot->attachment ? slot->attachment->name : "";
  }

  // Frames until the eyes close; the longest wait is 3 s.
  bool FramesUntilClosed() {
    // The bound of 240 frames is 4 s, a second more than the longest wait, so a component that
    // never blinks fails the test and does not hang it. Eyes already closed return at once, with
    // no frame run.
    for (int i = 0; i < 4 * 60 && Shown() != "closed"; ++i) Frames(1);
    return Shown() == "closed";
  }

  // What the eyes slot shows after each change over `seconds` of frames.
  std::vector<Change> Watch(double seconds) {
    std::vector<Change> changes;
    // The state on entry is the baseline and is not recorded. An empty result means the eyes kept
    // showing whatever they showed when the call began.
    std::string last = Shown();
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      Frames(1);
      if (Shown() != last) changes.push_back({engine::Time::GameTime(), last = Shown()});
    }
    return changes;
  }

  // Closed spans of blinkDuration within a frame, successive closings 0.3 to 3.05 s apart (each of the
  // two waits ends at the first frame after it).
  static void ExpectBlinks(const std::vector<Change>& changes, size_t atLeast) {
    std::vector<double> closings;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].shown != "closed") continue;
      closings.push_back(changes[i].time);
      // A closing that is the last change has no opening to measure, because the watch ended
      // during the blink. It still counts as a closing.
      if (i + 1 < changes.size()) {
        EXPECT_EQ(changes[i + 1].shown, "open");
        // 0.05 is the component's own blinkDuration, which the fixture leaves unset. The eyes open
        // on a frame boundary, hence the tolerance of one frame.
        EXPECT_NEAR(changes[i + 1].time - changes[i].time, 0.05, kFrame + 1e-6)
            << "closed at " << changes[i].time;
      }
    }
    ASSERT_GE(closings.size(), atLeast);
    for (size_t i = 1; i < closings.size(); ++i) {
      const double interval = closings[i] - closings[i - 1];
      // Closing to closing is one closed span plus one wait: 0.05 + 0.25 = 0.3 at the least and
      // 0.05 + 3 = 3.05 at the most. The upper bound allows two frames more, as the span and the
      // wait can each overrun by one.
      EXPECT_GE(interval, 0.3 - kFrame - 1e-6) << "at " << closings[i];
      EXPECT_LE(interval, 3.05 + 2 * kFrame + 1e-6) << "at " << closings[i];
    }
  }

  // The texts of logged exceptions, then of logged errors. Tests compare the result with an empty
  // list, so a failure prints the messages themselves.
  std::vector<std::string> Failures() const {
    auto failures = log_.Texts(engine::LogType::Exception);
    auto errors = log_.Texts(engine::LogType::Error);
    failures.insert(failures.end(), errors.begin(), errors.end());
    return failures;
  }

  // Initialised ahead of the constructor's body, which adds both components to it.
  engine::SceneObject& object_ = engine::SceneObject::Create("hero");
  SkeletonAnimation* animation_ = nullptr;
  TendonBlinkEye* blink_ = nullptr;
};

TEST_F(TendonBlinkEyeTest, ClosesForItsDurationAtRandomIntervalsInRange) {
  const auto changes = Watch(90);
  ExpectBlinks(changes, 30);
  ASSERT_FALSE(changes.empty());
  // Game time can stand for the first wait because the watch starts with the test, before any
  // other frames of its own.
  EXPECT_GE(changes[0].time, 0.25);
  EXPECT_LE(changes[0].time, 3 + 2 * kFrame);
  // The waits are drawn, not fixed: both ends of the range turn up.
  std::vector<double> intervals;
  // Changes alternate, beginning with a closing as the eyes start open, so the even entries are
  // the closings and a step of two measures a full cycle.
  for (size_t i = 2; i < changes.size(); i += 2) intervals.push_back(changes[i].time - changes[i - 2].time);
  EXPECT_LT(*std::min_element(intervals.begin(), intervals.end()), 0.8);
  EXPECT_GT(*std::max_element(intervals.begin(), intervals.end()), 2.5);
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

// Each rebuild is announced to the blink component. One listener left shows that it did not
// subscribe again, and the spacing checked by ExpectBlinks would break if several routines closed
// the same eyes. The first frame lets blinking get under way before the rebuilds.
TEST_F(TendonBlinkEyeTest, TenRebuildsLeaveOneBlinkRoutine) {
  Frames(1);
  for (int i = 0; i < 10; ++i) animation_->Rebuild();
  EXPECT_EQ(animation_->Rebuilt().Count(), 1u);
  ExpectBlinks(Watch(60), 20);
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

TEST_F(TendonBlinkEyeTest, WithoutBothAttachmentsInTheSlotItDoesNotBlink) {
  const struct {
    const char* what;
    const char* slot;
    const char* open;
    const char* closed;
  } cases[] = {
      {"empty slot name", "", "open", "closed"},
      {"slot the skeleton lacks", "mouth", "open", "closed"},
      {"no closed attachment", "eyes", "open", "wink"},
      {"no open attachment", "eyes", "awake", "closed"},
  };
  // Each case gets its own object, while the fixture's own goes on blinking beside it. The check
  // therefore reads the local animation and not Shown(), which looks at the fixture's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& object = engine::SceneObject::Create(c.what);
    auto& animation = object.AddComponent<SkeletonAnimation>();
    animation.skeletonData = animation_->skeletonData;
    animation.images = animation_->images;
    animation.Rebuild();
    auto& blink = object.AddComponent<TendonBlinkEye>();
    blink.eyesSlot = c.slot;
    blink.eyesOpenAttachment = c.open;
    blink.blinkAttachment = c.closed;
    // Ten seconds is more than three times the longest wait, so a component that blinked at all
    // would be caught.
    for (int i = 0; i < 10 * 60; ++i) {
      Frames(1);
      ASSERT_EQ(animation.GetSkeleton()->FindSlot("eyes")->attachment->name, "open");
    }
    object.DestroyImmediate();
  }
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

TEST_F(TendonBlinkEyeTest, ARebuiltSkeletonWithoutTheClosedEyesStopsTheBlinking) {
  // Proves that blinking was running before the swap; otherwise the quiet ten seconds at the end
  // would prove nothing.
  ExpectBlinks(Watch(10), 2);
  animation_->skeletonData = keelson::testing::SkeletonText(kNoClosedEyes);
  animation_->images = {keelson::testing::SolidImage("open", 0xffffffff)};
  animation_->Rebuild();
  EXPECT_TRUE(Watch(10).empty());
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

TEST_F(TendonBlinkEyeTest, DestroyedWhileTheEyesAreClosedItHearsNoMoreRebuilds) {
  ASSERT_TRUE(FramesUntilClosed());
  blink_->DestroyImmediate();
  EXPECT_EQ(animation_->Rebuilt().Count(), 0u);
  // The rebuild puts the open attachment back, and Watch takes its baseline after that. No change
  // in 5 s then means that nothing closes the eyes again.
  animation_->Rebuild();
  EXPECT_TRUE(Watch(5).empty());
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

TEST_F(TendonBlinkEyeTest, ItsSkeletonDestroyedDuringABlinkEndsTheBlinkingQuietly) {
  ASSERT_TRUE(FramesUntilClosed());
  animation_->DestroyImmediate();
  // animation_ names a destroyed component from here on, so the test runs bare frames and must not
  // call Shown() or Watch(). Five seconds outlasts both the blink in progress and the longest
  // wait.
  Frames(5 * 60);
  blink_->DestroyImmediate();
  Frames(1);
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

TEST_F(TendonBlinkEyeTest, BlinkingStartsAgainWhenEnabledAgain) {
  const struct {
    const char* what;
    void (*off)(TendonBlinkEye&);
    void (*on)(TendonBlinkEye&);
  } cases[] = {
      {"object deactivated", [](TendonBlinkEye& b) { b.Owner().SetActive(false); },
       [](TendonBlinkEye& b) { b.Owner().SetActive(true); }},
      {"component disabled", [](TendonBlinkEye& b) { b.SetEnabled(false); },
       [](TendonBlinkEye& b) { b.SetEnabled(true); }},
  };
  // Both cases use the same component, so the second also shows that the blinking restarted by the
  // first can be stopped again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FramesUntilClosed());
    c.off(*blink_);
    EXPECT_EQ(Shown(), "open");  // not left with its eyes shut
    EXPECT_TRUE(Watch(10).empty());
    c.on(*blink_);
    // A cycle lasts at most about 3.08 s, frames included, so 20 s holds at least six closings,
    // whatever the draws.
    ExpectBlinks(Watch(20), 5);
  }
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

// Listed before the skeleton it blinks, as a description may have it: it is created first and still
// finds the skeleton's component, whose first build it hears.
TEST_F(TendonBlinkEyeTest, BlinksFromASceneDescriptionAlone) {
  // Both are copied out first, since destroying the object takes the animation that holds them
  // with it.
  const auto skeletonData = animation_->skeletonData;
  const auto images = animation_->images;
  object_.DestroyImmediate();
  keelson::assets::ComponentRegistry registry;
  keelson::skeleton::RegisterSceneComponents(registry);
  registry.Register<TendonBlinkEye>("TendonBlinkEye");
  const auto description = keelson::assets::SceneDescription::Parse(
      R"({"objects": [{"name": "Sailor", "components": [
           {"type": "TendonBlinkEye", "fields": {"eyesSlot": "eyes", "eyesOpenAttachment": "open",
                                                 "blinkAttachment": "closed", "blinkDuration": 0.1}},
           {"type": "SkeletonAnimation", "fields": {"skeletonData": {"asset": "sailor.json"},
                                                    "images": [{"asset": "open.png", "type": "sprite"},
                                                               {"asset": "closed.png", "type": "sprite"}]}}]}]})",
      "harbor.scene", false);
  keelson::assets::ResolvedAssets loaded;
  // The loaded assets are matched to the description's references by position, so exactly one is
  // pushed per reference, in the same order.
  for (const auto& reference : description.assets)
    loaded.push_back(reference.address == "sailor.json"
                         ? std::shared_ptr<keelson::assets::Asset>(skeletonData)
                         : images[reference.address == "open.png" ? 0 : 1]);
  auto& sailor = *keelson::assets::BuildObjects(description, loaded, "harbor.scene", nullptr, registry).at(0);
  // Shown() and Watch() read through animation_, so it has to point to the new object's component
  // before they are used.
  animation_ = sailor.GetComponent<SkeletonAnimation>();
  ASSERT_TRUE(animation_->GetSkeleton());
  const auto changes = Watch(30);
  ASSERT_GE(changes.size(), 10u);
  // The description sets 0.1 where the default is 0.05. The difference is greater than the
  // one-frame tolerance, so a field that was not applied would fail here.
  EXPECT_NEAR(changes[1].time - changes[0].time, 0.1, kFrame + 1e-6);
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

}  // namespace
