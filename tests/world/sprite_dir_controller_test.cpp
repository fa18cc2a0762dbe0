// The directional sprite: the sector table at its edges, the frame timer, and the eight sides.
#include "world/sprite/sprite_dir_controller.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_object.h"
#include "rotation_expect.h"
#include "support/engine_fixture.h"

namespace {

using keelson::engine::SceneObject;
using keelson::engine::SpriteRenderer;
using keelson::engine::Vector3;
using keelson::testing::SameRotation;
using FrameSet = SpriteDirController::Frames;

// The name is the identity the tests check: Shown() reads it back, so "down 1" tells both the set
// and the index within it. The one white pixel has no part in the checks.
std::shared_ptr<const keelson::assets::Sprite> Frame(const std::string& name) {
  auto texture =
      std::make_shared<keelson::assets::Texture2D>(name, 1, 1, std::vector<uint8_t>{255, 255, 255, 255});
  return std::make_shared<keelson::assets::Sprite>(name, texture, keelson::assets::SpriteRect{0, 0, 1, 1},
                                                   keelson::engine::Vector2{0.5f, 0.5f});
}

class SpriteDirTest : public keelson::testing::EngineTest {
 protected:
  // The renderer is added before the controller, and one frame runs before a test begins, since
  // the controller picks up its renderer there.
  void SetUp() override {
    SceneObject& object = SceneObject::Create("Gull");
    renderer_ = &object.AddComponent<SpriteRenderer>();
    dir_ = &object.AddComponent<SpriteDirController>();
    // Three frames a set, named after the set.
    for (auto [name, set] : std::map<std::string, FrameSet SpriteDirController::*>{
             {"down", &SpriteDirController::downSprites},
             {"leftdownA", &SpriteDirController::leftdownSpritesA},
             {"leftdown", &SpriteDirController::leftdownSprites},
             {"leftdownB", &SpriteDirController::leftdownSpritesB},
             {"lefttopA", &SpriteDirController::lefttopSpritesA},
             {"lefttop", &SpriteDirController::lefttopSprites},
             {"lefttopB", &SpriteDirController::lefttopSpritesB},
             {"right", &SpriteDirController::rightSprites},
             {"up", &SpriteDirController::upSprites}})
      for (int i = 0; i < 3; ++i) (dir_->*set).push_back(Frame(name + " " + std::to_string(i)));
    Frames();  // takes the renderer
    // That frame also counted toward the interval. Clearing the time lets the timer tests measure
    // from zero, where 0.5 s exactly must not yet change the frame.
    dir_->curChangingTime = 0;
  }
  // The renderer hands back its sprite as a base type, so the cast is needed to reach the name. It
  // holds because the sprites these tests supply come from Frame().
  std::string Shown() const {
    return renderer_->GetSprite()
               ? static_cast<const keelson::assets::Sprite&>(*renderer_->GetSprite()).Name()
               : "nothing";
  }
  keelson::engine::Quaternion Rotation() const { return renderer_->Owner().GetTransform().Rotation(); }

  SpriteRenderer* renderer_ = nullptr;
  SpriteDirController* dir_ = nullptr;
};

TEST_F(SpriteDirTest, AHeadingShowsItsSectorsSetTurnedByWhatTheDrawnHeadingLacks) {
  struct Case {
    float angle;
    const char* shown;
    Vector3 rotation;
  };
  // The z is the gap between the heading and the direction the set is drawn in. 10 falls in the
  // sector drawn at 0, which gives -10. 11.26 is just past the edge at 11.25 and takes the set
  // drawn at 22.5: the gap is 11.24, negative here because the half turn about y mirrors the
  // picture. 200 and -200 are not wrapped into -180 to 180; both land on lefttopB with the whole
  // heading as z.
  const Case cases[] = {
      {0, "right 0", {0, 0, 0}},
      {10, "right 0", {0, 0, -10}},
      {11.25f, "right 0", {0, 0, -11.25f}},
      {11.26f, "leftdownB 0", {0, 180, -11.24f}},
      {45, "leftdown 0", {0, 180, 0}},
      {90, "down 0", {0, 0, 0}},
      {135, "leftdown 0", {0, 0, 0}},
      {180, "right 0", {0, 180, 0}},
      {-180, "right 0", {0, 180, 0}},
      {-168.75f, "right 0", {0, 180, 11.25f}},
      {-168.74f, "lefttopA 0", {0, 0, 11.24f}},
      {-90, "up 0", {0, 0, 0}},
      {-45, "lefttop 0", {0, 180, 0}},
      {-20, "lefttopA 0", {0, 180, 2.5f}},
      {200, "lefttopB 0", {0, 180, 200}},
      {-200, "lefttopB 0", {0, 180, -200}},
  };
  // One controller goes through all the cases without a frame running in between, so the index
  // stays 0 and each name ends in 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    dir_->SetAngle(c.angle);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_TRUE(SameRotation(Rotation(), c.rotation));
    EXPECT_EQ(dir_->curAngle, c.angle);
  }
}

// 100 lies in the sector drawn at 90, hence z -10. That is a turn other than zero, so a bad
// heading that reset the rotation would show.
TEST_F(SpriteDirTest, AHeadingThatIsNotAFiniteNumberIsIgnored) {
  dir_->SetAngle(100);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    dir_->SetAngle(bad);
    EXPECT_EQ(dir_->curAngle, 100);
    EXPECT_TRUE(SameRotation(Rotation(), {0, 0, -10}));
  }
}

TEST_F(SpriteDirTest, TheTimerChangesFramesOnlyOncePastTheInterval) {
  dir_->SetAngle(90);
  engine_->Step(0.5);  // exactly the interval: not past it
  EXPECT_EQ(Shown(), "down 0");
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    engine_->Step(0.01);  // past it: the excess is dropped
    shown.push_back(Shown());
    // Had the change kept the 0.01 s excess, this half second would bring the timer to 0.51 and
    // change the frame early. Starting again from zero it reaches 0.5 exactly, and the frame
    // holds.
    engine_->Step(0.5);
    EXPECT_EQ(Shown(), shown.back());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"down 1", "down 2", "down 0", "down 1"}));
}

TEST_F(SpriteDirTest, TheTimerReappliesTheHeadingAndCarriesTheIndexAcrossSets) {
  dir_->SetAngle(90);
  engine_->Step(0.51);  // down 1
  // With one frame left in the set, the carried index 1 lies past its end, so showing the set must
  // not use that index directly.
  dir_->rightSprites.resize(1);
  dir_->SetAngle(0);  // shows right 0; the index stays 1
  EXPECT_EQ(dir_->curAnimateIndex, 1);
  // SetSide leaves the heading at 0, which is why the next tick of the timer brings back the right
  // set.
  dir_->SetSide(7);  // up, until the timer re-derives from the heading
  EXPECT_EQ(Shown(), "up 0");
  engine_->Step(0.51);
  EXPECT_EQ(Shown(), "right 0");
  EXPECT_TRUE(SameRotation(Rotation(), {0, 0, 0}));
  engine_->Step(0.51);
  EXPECT_EQ(Shown(), "right 0");
}

// -90 selects the up set, now empty, so the earlier picture stays. Stepping past the interval then
// runs the frame change with no frames to count through.
TEST_F(SpriteDirTest, AnEmptySetLeavesTheSpriteAndTheIndexAtZero) {
  dir_->SetAngle(90);
  dir_->upSprites.clear();
  dir_->SetAngle(-90);
  EXPECT_EQ(Shown(), "down 0");
  engine_->Step(0.51);
  EXPECT_EQ(Shown(), "down 0");
  EXPECT_EQ(dir_->curAnimateIndex, 0);
}

TEST_F(SpriteDirTest, SidesShowTheirSetsMirroredFor258AndKeepTheInPlaneTurn) {
  struct Case {
    int dir;
    const char* shown;
    float y;
  };
  const Case cases[] = {{1, "right 0", 0},    {2, "leftdown 0", 180}, {3, "down 0", 0},
                        {4, "leftdown 0", 0}, {5, "right 0", 180},    {6, "lefttop 0", 0},
                        {7, "up 0", 0},       {8, "lefttop 0", 180},  {9, "right 0", 0}};
  dir_->SetAngle(100);  // z -10
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    dir_->SetSide(c.dir);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_TRUE(SameRotation(Rotation(), {0, c.y, -10}));
    // The addresses are compared, so the call has to return the controller's own set and not a
    // copy. 9 is answered with the set of side 1.
    EXPECT_EQ(&dir_->GetCurSpritesByDir(c.dir), &dir_->GetCurSpritesByDir(c.dir == 9 ? 1 : c.dir));
  }
}

// SetAngle changes the picture but not the remembered side. The second SetSide(5) therefore counts
// as no change, and the down set stays where a fresh call would show the right set mirrored.
TEST_F(SpriteDirTest, TheSideItAlreadyHasDoesNothing) {
  dir_->SetSide(5);
  dir_->SetAngle(90);
  dir_->SetSide(5);
  EXPECT_EQ(Shown(), "down 0");
  EXPECT_TRUE(SameRotation(Rotation(), {0, 0, 0}));
}

}  // namespace
