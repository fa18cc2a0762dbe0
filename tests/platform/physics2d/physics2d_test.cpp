// The physics system on a real Box2D world: contacts as listeners hear them, the fixed step, and
// transforms synced both ways.
#include "platform/physics2d/physics2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

namespace keelson::physics2d {
namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Sails boats and drops bodies through a stepped engine, then compares the contacts that listeners
// wrote down, the positions and the logged errors with what is expected. The fixture sets a fixed
// step of 1/64 s and adds the physics; Steps feeds frames of that same length, so a count of
// frames is a count of steps. Recorder turns a contact into text through KindName and then runs a
// hook if it has one, which lets a test destroy or disable things in the middle of delivery. Two
// tests replace the engine and must then set the step and add the physics again.
std::string KindName(ContactKind kind) {
  switch (kind) {
    case ContactKind::TriggerEnter:
      return "TriggerEnter";
    case ContactKind::TriggerExit:
      return "TriggerExit";
    case ContactKind::CollisionEnter:
      return "CollisionEnter";
    case ContactKind::CollisionExit:
      return "CollisionExit";
  }
  return "?";
}

// Writes down what it hears, "TriggerEnter Buoy", with " (gone)" when the other object is destroyed.
class Recorder : public engine::Component, public ContactListener2D {
 public:
  std::vector<std::string> heard;
  std::function<void(Recorder&, const Contact2D&)> then;
  void OnContact2D(const Contact2D& c) override {
    // The name comes from the contact itself, since other is empty once the object is destroyed:
    // leaving a destroyed buoy reads "TriggerExit Buoy (gone)".
    heard.push_back(KindName(c.kind) + " " + c.otherName + (c.other ? "" : " (gone)"));
    // Runs after the line is stored, so a hook that copies heard finds the present contact in it.
    if (then) then(*this, c);
  }
};

class Physics2DTest : public testing::EngineTest {
 protected:
  Physics2DTest() {
    // A power of two, exact in float and double, so adding up frame times brings no rounding that
    // could gain or lose a step.
    engine::Time::SetFixedDeltaTime(1.0f / 64);
    physics_ = &Physics2D::AddTo(*engine_);
  }
  // Frames of 1/64 s: one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine_->Step(1.0 / 64);
  }
  // A round boat with no gravity, moving along x.
  SceneObject& Boat(float x, float speed) {
    SceneObject& boat = SceneObject::Create("Boat");
    boat.GetTransform().SetPosition({x, 0, 0});
    auto& body = boat.AddComponent<Rigidbody2D>();
    body.gravityScale = 0;
    body.velocity = {speed, 0};
    // A radius of 0.5 gives an area of about 0.79, the weight in kg that the mass test reckons
    // with.
    boat.AddComponent<CircleCollider2D>().radius = 0.5f;
    return boat;
  }
  // Belongs to the engine made for the fixture; a test that replaces engine_ must use what AddTo
  // returns for the new one instead.
  Physics2D* physics_;
};

// Each case sends the boat across the origin in an engine of its own. What varies is whether the
// box is a trigger and what a listener does to the buoy while contacts are being delivered.
TEST_F(Physics2DTest, ContactsReachBothObjectsAfterTheStep) {
  enum class Then { Nothing, BuoyDestroysItself, BoatDestroysBuoyAtOnce, BuoyDisablesItsCollider };
  struct Case {
    const char* name;
    bool trigger;
    Then then;
    std::vector<std::string> boatHears;
    std::vector<std::string> obstacleHears;
    bool obstacleChecked = true;  // not where it depends on which of the two hears first
  } cases[] = {
      {"through a trigger",
       true,
       Then::Nothing,
       {"TriggerEnter Buoy", "TriggerExit Buoy"},
       {"TriggerEnter Boat", "TriggerExit Boat"}},
      {"into a rock", false, Then::Nothing, {"CollisionEnter Buoy"}, {"CollisionEnter Boat"}},
      {"the trigger destroys itself in its enter",
       true,
       Then::BuoyDestroysItself,
       {"TriggerEnter Buoy", "TriggerExit Buoy (gone)"},
       {"TriggerEnter Boat"}},
      {"the boat destroys the trigger at once in its enter",
       true,
       Then::BoatDestroysBuoyAtOnce,
       {"TriggerEnter Buoy", "TriggerExit Buoy (gone)"},
       {},
       false},
      {"the trigger's collider is disabled while touching",
       true,
       Then::BuoyDisablesItsCollider,
       {"TriggerEnter Buoy", "TriggerExit Buoy"},
       {"TriggerEnter Boat", "TriggerExit Boat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first because make_unique would otherwise build the new engine while the old one
    // still lived.
    engine_ = nullptr;
    engine_ = std::make_unique<engine::Engine>();
    engine::Time::SetFixedDeltaTime(1.0f / 64);
    Physics2D::AddTo(*engine_);

    SceneObject& boat = Boat(-3, 4);
    auto& boatEars = boat.AddComponent<Recorder>();
    SceneObject& buoy = SceneObject::Create("Buoy");
    auto& box = buoy.AddComponent<BoxCollider2D>();
    box.isTrigger = c.trigger;
    auto& buoyEars = buoy.AddComponent<Recorder>();
    // A handle, not the reference, because the buoy may be gone after the run; it then tests
    // false.
    const auto buoyHandle = buoy.GetHandle();
    // Holds a copy of what the buoy heard, renewed at each contact, because buoyEars goes with the
    // buoy in the cases that destroy it.
    std::vector<std::string> obstacleHeard;
    buoyEars.then = [&](Recorder& self, const Contact2D&) {
      obstacleHeard = self.heard;
      // Destroy rather than DestroyImmediate: the boat is expected to hear this enter without
      // "(gone)", so the buoy has to outlast the delivery.
      if (c.then == Then::BuoyDestroysItself) self.Owner().Destroy();
      if (c.then == Then::BuoyDisablesItsCollider) box.SetEnabled(false);
    };
    boatEars.then = [&](Recorder&, const Contact2D& contact) {
      // Acts on the enter alone. At the exit that follows, the buoy is already destroyed and
      // contact.other is empty, so it must not be followed.
      if (c.then == Then::BoatDestroysBuoyAtOnce && contact.kind == ContactKind::TriggerEnter)
        contact.other->DestroyImmediate();
    };
    Steps(160);  // 2.5 s at 4 units a second: from x = -3 well past the buoy
    EXPECT_EQ(boatEars.heard, c.boatHears);
    if (c.obstacleChecked) {
      EXPECT_EQ(obstacleHeard, c.obstacleHears);
    }
    if (c.then == Then::BuoyDestroysItself || c.then == Then::BoatDestroysBuoyAtOnce) {
      EXPECT_FALSE(buoyHandle);
    }
  }
}

// Neither side is dynamic here, as the buoy has no Rigidbody2D at all. The position is checked
// along with the silence: 160 steps at 4 units a second lead from -3 to about 7, so an empty list
// cannot come from a boat that never reached the buoy.
TEST_F(Physics2DTest, BodiesThatAreNotDynamicReportNoContact) {
  SceneObject& boat = Boat(-3, 4);
  boat.GetComponent<Rigidbody2D>()->bodyType = BodyType2D::Kinematic;
  auto& ears = boat.AddComponent<Recorder>();
  SceneObject::Create("Buoy").AddComponent<BoxCollider2D>().isTrigger = true;
  Steps(160);
  EXPECT_GT(boat.GetTransform().Position().x, 3) << "a kinematic body moves by its velocity";
  EXPECT_TRUE(ears.heard.empty());
}

TEST_F(Physics2DTest, AListenerThatThrowsIsLoggedAndTheOthersStillHear) {
  SceneObject& boat = Boat(-1, 4);
  auto& first = boat.AddComponent<Recorder>();
  first.then = [](Recorder&, const Contact2D&) { throw std::runtime_error("sunk"); };
  auto& second = boat.AddComponent<Recorder>();
  SceneObject::Create("Buoy").AddComponent<BoxCollider2D>().isTrigger = true;
  // Ten steps of 4/64 take the boat from -1 to -0.375. With its radius of 0.5 it then covers the
  // buoy's centre, so it has entered and not yet left.
  Steps(10);
  EXPECT_EQ(second.heard, std::vector<std::string>{"TriggerEnter Buoy"});
  EXPECT_EQ(log_.Texts(engine::LogType::Exception),
            std::vector<std::string>{"OnContact2D of Recorder on \"Boat\" failed: sunk"});
}

// One second is 32 frames of two steps or 128 frames of half a step, 64 steps either way. Both
// frame lengths are exact in binary, so the two falls can be compared for equality.
TEST_F(Physics2DTest, TheStepDoesNotDependOnTheFrameRate) {
  auto fall = [&](double frameSeconds) {
    engine_ = nullptr;
    engine_ = std::make_unique<engine::Engine>();
    engine::Time::SetFixedDeltaTime(1.0f / 64);
    Physics2D::AddTo(*engine_);
    SceneObject& ball = SceneObject::Create("Ball");
    ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>();
    for (double t = 0; t < 1; t += frameSeconds) engine_->Step(frameSeconds);
    return ball.GetTransform().Position().y;
  };
  const float slow = fall(1.0 / 32), fast = fall(1.0 / 128);
  EXPECT_EQ(slow, fast);
  // Box2D updates velocity before position, so a stepped fall goes slightly too far: 64 whole
  // steps give 9.81 * 2080 / 4096, about 4.98 instead of 4.905, which the 0.2 allows for.
  EXPECT_NEAR(slow, -0.5f * 9.81f, 0.2f);  // a second of free fall
}

// No shape gives this body a mass, yet gravity must move it. A gravity of +4 points up, so one
// second lifts it by 4 / 2 = 2.
TEST_F(Physics2DTest, ABodyWithoutCollidersFallsWithTheGravitySet) {
  physics_->SetGravity({0, 4});
  SceneObject& balloon = SceneObject::Create("Balloon");
  balloon.AddComponent<Rigidbody2D>();
  Steps(64);
  EXPECT_NEAR(balloon.GetTransform().Position().y, 2, 0.1);
}

// The same ram hits a resting block each time, so the speed the block takes shows its mass. If the
// two moved on together, a block of 1 kg would take 0.79 * 4 / 1.79, about 1.8, and one of 10 kg
// about 0.29, less than a quarter of that.
TEST_F(Physics2DTest, AMassOfItsOwnSlowsABodyThatIsPushedTheSame) {
  physics_->SetGravity({0, 0});
  auto pushed = [&](float mass, float offset) {
    SceneObject& block = SceneObject::Create("Block");
    auto& body = block.AddComponent<Rigidbody2D>();
    body.mass = mass;
    auto& box = block.AddComponent<BoxCollider2D>();
    box.offset = {offset, 0};
    // Shifted along with the box, so the hit is the same at an offset of 0 and of 1000; only the
    // distance from the block's origin differs.
    SceneObject& ram = Boat(-3 + offset, 4);  // a 0.79 kg circle at 4 units a second, head on
    Steps(64);
    // Read before the block is destroyed, since body refers into it. Both objects then go, to
    // leave the lane free for the next call.
    const float speed = body.velocity.x;
    block.DestroyImmediate();
    ram.DestroyImmediate();
    return speed;
  };
  const float light = pushed(0, 0), heavy = pushed(10, 0);
  EXPECT_GT(light, 1);
  EXPECT_LT(heavy, light / 4);
  EXPECT_GT(pushed(10, 1000), 0) << "far from its origin too";
}

TEST_F(Physics2DTest, BodyValuesBox2DCannotSumAreReportedOnceAndNotApplied) {
  SceneObject& boat = Boat(0, 1);
  auto& body = *boat.GetComponent<Rigidbody2D>();
  // One step with good values gives the body something to keep when later ones are refused.
  Steps(1);
  body.mass = 1e30f;
  body.gravityScale = 1;
  Steps(2);
  // The mass is put right and the velocity made wrong with no step between, so no step ever sees
  // good values and the first report has to cover both.
  body.mass = 0;
  body.velocity = {std::numeric_limits<float>::quiet_NaN(), 0};
  Steps(2);
  EXPECT_TRUE(std::isfinite(boat.GetTransform().Position().x));
  EXPECT_NEAR(body.velocity.x, 1, 1e-4) << "the step's velocity, read back";
  EXPECT_EQ(log_.Texts(engine::LogType::Error),
            std::vector<std::string>{
                "Rigidbody2D on \"Boat\": gravityScale, velocity, angularVelocity and mass must "
                "be numbers of at most 1000000 in size; the body keeps what it had"})
      << "once while it stays wrong";
}

TEST_F(Physics2DTest, AMovedTransformMovesTheBodyAndTheStepMovesTheTransform) {
  SceneObject& boat = Boat(0, 2);
  // The flat world has no z, so a 7 shows whether writing the body's position back wipes it.
  boat.GetTransform().SetPosition({0, 0, 7});
  // In degrees a second: 64 steps of 1/64 s make the quarter turn checked below.
  boat.GetComponent<Rigidbody2D>()->angularVelocity = 90;
  Steps(64);
  Vector3 p = boat.GetTransform().Position();
  EXPECT_NEAR(p.x, 2, 1e-3);
  EXPECT_EQ(p.z, 7) << "the step keeps z";
  EXPECT_NEAR(boat.GetTransform().EulerAngles().z, 90, 0.1);
  EXPECT_NEAR(boat.GetComponent<Rigidbody2D>()->velocity.x, 2, 1e-4);

  // The step has to take this move into the body before it advances. A body that ignored it would
  // end near x = 2.03.
  boat.GetTransform().SetPosition({10, 5, 7});
  Steps(1);
  p = boat.GetTransform().Position();
  EXPECT_NEAR(p.x, 10 + 2.0 / 64, 1e-4) << "moved there, then on by one step";
  EXPECT_NEAR(p.y, 5, 1e-4);

  boat.GetComponent<Rigidbody2D>()->velocity = {0, -1};
  Steps(64);
  EXPECT_NEAR(boat.GetTransform().Position().y, 4, 1e-3) << "a script's velocity reaches the body";
}

// No step runs in this test, so the queries themselves must bring the colliders up to date. Only
// the harbour is moved: the pier's local (1, 0) turns to (0, 1) and lands at (0, 11).
TEST_F(Physics2DTest, AStaticColliderFollowsItsTransformAndAChildTakesItsParentsMove) {
  SceneObject& harbour = SceneObject::Create("Harbour");
  SceneObject& pier = SceneObject::Create("Pier");
  pier.SetParent(&harbour);
  pier.GetTransform().SetLocalPosition({1, 0, 0});
  pier.AddComponent<BoxCollider2D>();
  EXPECT_EQ(physics_->OverlapPoint({1, 0}).size(), 1u);
  harbour.GetTransform().SetPosition({0, 10, 0});
  harbour.GetTransform().SetEulerAngles({0, 0, 90});
  EXPECT_TRUE(physics_->OverlapPoint({1, 0}).empty());
  EXPECT_EQ(physics_->OverlapPoint({0, 11}).size(), 1u) << "(1, 0) turned a quarter about the harbour";
}

TEST_F(Physics2DTest, ABodyMovesToTheWorldOfItsNewScene) {
  engine::SceneManager::Load("Sea", engine::SceneLoadMode::Single, nullptr);
  SceneObject& boat = Boat(0, 0);
  auto& ears = boat.AddComponent<Recorder>();
  SceneObject::Create("Buoy").AddComponent<BoxCollider2D>().isTrigger = true;
  Steps(2);
  EXPECT_EQ(ears.heard, std::vector<std::string>{"TriggerEnter Buoy"});
  boat.MarkSurviveSceneChanges();
  Steps(2);
  // Nothing moved, but the boat left the buoy's world for that of the persistent scene, and this
  // is heard as an ordinary exit.
  EXPECT_EQ(ears.heard, (std::vector<std::string>{"TriggerEnter Buoy", "TriggerExit Buoy"}));
  engine::SceneManager::Load("Open sea", engine::SceneLoadMode::Single, nullptr);
  Steps(2);
  EXPECT_EQ(physics_->OverlapPoint({0, 0}).size(), 1u) << "the boat, in the persistent scene";

  // Moved and its old scene unloaded before any step.
  SceneObject& dinghy = Boat(5, 0);
  // Gives the dinghy a body in the scene it is about to leave.
  Steps(1);
  dinghy.MarkSurviveSceneChanges();
  // Unloads that scene with no step since the mark, so the dinghy's body must not go down with the
  // old world.
  engine::SceneManager::Load("Harbour", engine::SceneLoadMode::Single, nullptr);
  EXPECT_EQ(physics_->OverlapPoint({5, 0}).size(), 1u) << "the dinghy, in the persistent scene";
  dinghy.DestroyImmediate();
  EXPECT_TRUE(physics_->OverlapPoint({5, 0}).empty());
}

}  // namespace
}  // namespace keelson::physics2d
