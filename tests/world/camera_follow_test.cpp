// Followers after every update of the frame, the base camera's stack as the followers' start steps
// leave it, and what the camera manager refuses.
#include "world/camera/camera_follow.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/scene_object.h"
#include "rotation_expect.h"
#include "support/engine_fixture.h"
#include "world/boat/boat_controller.h"
#include "world/camera/camera_manager.h"
#include "world/camera/ship_follow.h"

namespace {

using keelson::engine::Camera;
using keelson::engine::CameraRenderType;
using keelson::engine::FrameStep;
using keelson::engine::HandleOf;
using keelson::engine::LogType;
using keelson::engine::SceneObject;
using keelson::engine::Vector3;

// Compares axis by axis, so a failure names the one that is off. The 1e-4 slack covers float
// rounding at the coordinates used here, which stay at 20 or below.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Moves its object to a point in its own per-frame update, before any late update.
class MoveInFrame : public keelson::engine::Component {
 public:
  Vector3 to;

 protected:
  void OnFrame(const FrameStep&) override { Owner().GetTransform().SetPosition(to); }
};

using FollowTest = keelson::testing::EngineTest;

TEST_F(FollowTest, TheCameraApproachesTheTargetsXAndYAtItsOffsetsZ) {
  struct Case {
    const char* what;
    float smooth;
    double dt;
    Vector3 start, target, relationPos, expected;
  };
  // A step covers min(dt * smooth, 1) of the way from start to the goal: the target's x and y plus
  // relationPos, with relationPos.z alone as z. In the second case 3 / 60 = 0.05 of 20 is 1. In
  // the third the factor is 1, so the camera lands on (10 + 0, 4 - 2, -10) and the target's z of 7
  // plays no part. In the last, 10 * 0.25 = 2.5 is held to 1.
  const Case cases[] = {
      {"smooth 0 stays", 0, 1.0 / 60, {1, 1, 1}, {10, 4, 7}, {0, 0, 0}, {1, 1, 1}},
      {"a twentieth of the way at 60 Hz with smooth 3",
       3,
       1.0 / 60,
       {0, 0, 0},
       {20, 0, 5},
       {0, 0, 0},
       {1, 0, 0}},
      {"dt * smooth = 1 lands", 4, 0.25, {3, -7, 2}, {10, 4, 7}, {0, -2, -10}, {10, 2, -10}},
      {"dt * smooth > 1 lands, no overshoot", 10, 0.25, {0, 0, 0}, {10, 4, 7}, {1, 1, 1}, {11, 5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject& player = SceneObject::Create("Target");
    player.GetTransform().SetPosition(c.target);
    SceneObject& cam = SceneObject::Create("Follow Camera");
    cam.GetTransform().SetPosition(c.start);
    auto& follow = cam.AddComponent<CameraFollow>();
    follow.smooth = c.smooth;
    follow.relationPos = c.relationPos;
    follow.SetTarget(&player);
    engine_->Step(c.dt);
    ExpectNear(cam.GetTransform().Position(), c.expected);
    // The goal is stored unsmoothed: with smooth 0 the camera stays at (1, 1, 1) while
    // targetPosition still becomes (10, 4, 0).
    ExpectNear(follow.targetPosition,
               {c.target.x + c.relationPos.x, c.target.y + c.relationPos.y, c.relationPos.z});
    cam.DestroyImmediate();
    player.DestroyImmediate();
  }
}

TEST_F(FollowTest, TheCameraFollowsWhereTheFramesMovementLeftTheTarget) {
  // The follower joins first, so a follow in the per-frame update would see the old position.
  SceneObject& cam = SceneObject::Create("Follow Camera");
  auto& follow = cam.AddComponent<CameraFollow>();
  // With 1000, a frame of a millisecond or more gives dt * smooth >= 1, so the camera lands within
  // one frame and its exact position can be checked.
  follow.smooth = 1000;
  SceneObject& player = SceneObject::Create("Player");
  // No SetTarget here: the follower was added before this object existed, so it must look the name
  // up later, once frames run.
  player.AddComponent<MoveInFrame>().to = {5, 6, 0};
  Frames();
  EXPECT_EQ(follow.follow.Get(), &player.GetTransform()) << "the active object named Player is its target";
  EXPECT_TRUE(keelson::testing::SameRotation(cam.GetTransform().LocalRotation(), {-30, 0, 0}));
  ExpectNear(cam.GetTransform().Position(), {5, 6, 0});
}

TEST_F(FollowTest, AFollowerWithoutATargetOrWithADestroyedOneStaysIdle) {
  SceneObject& cam = SceneObject::Create("Follow Camera");
  cam.GetTransform().SetPosition({1, 2, 3});
  auto& follow = cam.AddComponent<CameraFollow>();
  follow.smooth = 1000;
  Frames();  // no "Player"
  ExpectNear(cam.GetTransform().Position(), {1, 2, 3});
  SceneObject& buoy = SceneObject::Create("Buoy");
  buoy.GetTransform().SetPosition({9, 9, 9});
  follow.SetTarget(&buoy);
  // The follower still refers to the buoy, so the next frame must notice that it is gone instead
  // of reading its position.
  buoy.DestroyImmediate();
  Frames();
  ExpectNear(cam.GetTransform().Position(), {1, 2, 3});
}

TEST_F(FollowTest, AShipFollowerMovesOnlyWhileFartherThanItsDistanceFromTheTarget) {
  struct Case {
    const char* what;
    Vector3 target;
    bool moves;
  };
  // The limit is 3 and the comparison strict. Distance is taken to the target itself, without
  // relationPos: to (3, -1, 0) it would be sqrt(10), about 3.16, and the first case would move. z
  // counts in the distance, sqrt(4 + 6.25) = 3.2 in the third case, but the goal's z is
  // relationPos.z.
  const Case cases[] = {
      {"exactly distanceBetween", {3, 0, 0}, false},
      {"a hair beyond", {3.001f, 0, 0}, true},
      {"within it in x and y, beyond it with z", {2, 0, 2.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneObject& target = SceneObject::Create("Boat");
    target.GetTransform().SetPosition(c.target);
    SceneObject& ship = SceneObject::Create("Escort");
    auto& follow = ship.AddComponent<ShipFollow>();
    follow.smooth = 4;
    follow.relationPos = {0, -1, 0};
    follow.SetTarget(&target);
    engine_->Step(0.25);
    EXPECT_EQ(follow.myTf.Get(), &ship.GetTransform());
    ExpectNear(ship.GetTransform().Position(), c.moves ? Vector3{c.target.x, -1, 0} : Vector3{0, 0, 0});
    ship.DestroyImmediate();
    target.DestroyImmediate();
  }
}

// SetAngle works at once, with no frame run. Its 30 passes through the boat's controller to the
// child object and arrives there as -30 about z. Before a boat is set the call must return
// quietly.
TEST_F(FollowTest, AShipFollowerTurnsItsBoatOrNothingWithoutOne) {
  SceneObject& boat = SceneObject::Create("Boat");
  SceneObject& hull = SceneObject::Create("Hull");
  hull.SetParent(&boat, false);
  auto& controller = boat.AddComponent<BoatController>();
  auto& follow = SceneObject::Create("Escort").AddComponent<ShipFollow>();
  follow.SetAngle(30);  // no boat yet
  follow.boatControlelr = HandleOf(controller);
  follow.SetAngle(30);
  EXPECT_TRUE(keelson::testing::SameRotation(hull.GetTransform().LocalRotation(), {0, 0, -30}));
}

// Builds cameras by name and reads the base camera's stack back as names. cameras_ holds plain
// pointers into the engine's objects, so a test that replaces the engine has to build its cameras
// again, which overwrites the old entries.
class CameraStackTest : public keelson::testing::EngineTest {
 protected:
  // A camera with a follower whose world camera is on an object of its own.
  CameraFollow& Follower(const std::string& name) {
    SceneObject& object = SceneObject::Create(name);
    cameras_[name] = &object.AddComponent<Camera>();
    SceneObject& world = SceneObject::Create(name + " world");
    cameras_[name + " world"] = &world.AddComponent<Camera>();
    auto& follow = object.AddComponent<CameraFollow>();
    follow.worldCamera = HandleOf(*cameras_[name + " world"]);
    return follow;
  }
  // The manager before its camera: it has none when it is made.
  void BaseCamera() {
    SceneObject& main = SceneObject::Create("Main Camera");
    main.AddComponent<CameraManager>();
    cameras_["base"] = &main.AddComponent<Camera>();
  }
  std::vector<std::string> Stack() const {
    std::vector<std::string> names;
    const Camera& base = *cameras_.at("base");
    // A destroyed camera keeps its slot: the size still counts it and StackedCamera gives null,
    // shown as "(gone)".
    for (size_t i = 0; i < base.cameraStack.size(); ++i) {
      const Camera* c = base.StackedCamera(i);
      names.push_back(c ? c->Owner().Name() +
                              (c->renderType == CameraRenderType::Overlay ? "" : " (not overlay)")
                        : "(gone)");
    }
    return names;
  }
  std::map<std::string, Camera*> cameras_;
};

TEST_F(CameraStackTest, TwoFollowersStackInTheOrderTheirStartStepsRanWhateverStartsFirst) {
  for (bool managerFirst : {true, false}) {
    SCOPED_TRACE(managerFirst ? "the manager starts first" : "the followers start first");
    // The old engine goes first; assigning directly would construct the new one while the old
    // still lived, and SceneObject::Create takes no engine to tell them apart.
    engine_.reset();
    engine_ = std::make_unique<keelson::engine::Engine>();
    if (managerFirst) BaseCamera();
    Follower("first");
    Follower("second");
    if (!managerFirst) BaseCamera();
    Frames();
    // front() is evaluated only when the expectation fails, so it is not called on an empty list.
    EXPECT_TRUE(log_.Texts(LogType::Exception).empty()) << log_.Texts(LogType::Exception).front();
    // The first follower leaves {first, first world}; the second puts its own pair ahead of that,
    // so the later start step ends up nearer the front.
    EXPECT_EQ(Stack(), (std::vector<std::string>{"second", "second world", "first", "first world"}));
    EXPECT_EQ(cameras_["base"]->renderType, CameraRenderType::Base);
  }
}

TEST_F(CameraStackTest, TheStackHoldsItsCamerasWeakly) {
  BaseCamera();
  Follower("first");
  Follower("second");
  Frames();
  SceneObject::Find("first")->DestroyImmediate();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"second", "second world", "(gone)", "first world"}));
}

TEST_F(CameraStackTest, TheBaseCameraIsRefusedOnItsOwnStackAndNothingChanges) {
  BaseCamera();
  try {
    CameraManager::Instance()->AddCameraToStack(cameras_["base"]);
    FAIL() << "the base camera went on its own stack";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "the camera on 'Main Camera' cannot be on its own stack");
  }
  EXPECT_TRUE(Stack().empty());
  // Stacking turns a camera into an Overlay, so the refusal has to come before that change.
  EXPECT_EQ(cameras_["base"]->renderType, CameraRenderType::Base);
  CameraManager::Instance()->AddCameraToStack(nullptr);
  EXPECT_TRUE(Stack().empty());
}

TEST_F(CameraStackTest, AManagerMadeByItsFirstUseHasNoCameraAndSaysSo) {
  // Without BaseCamera() it is the follower's start step that first asks for the manager, which is
  // then made under Boot.
  Follower("first");
  Frames();
  CameraManager* made = CameraManager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Owner().Parent()->Name(), "Boot");
  const auto failures = log_.Texts(LogType::Exception);
  // The follower has two cameras to stack, yet the first refusal ends its start step, so one
  // exception is logged.
  ASSERT_EQ(failures.size(), 1u) << "the follower's start step fails once";
  EXPECT_NE(failures[0].find("has no camera to stack cameras on"), std::string::npos) << failures[0];
  try {
    made->AddCameraToStack(cameras_["first"]);
    FAIL() << "stacked on no camera";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "CameraManager on 'CameraManager' has no camera to stack cameras on: put it on the base "
                 "camera's object");
  }
}

}  // namespace
