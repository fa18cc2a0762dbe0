/*
 * Checks rotation conversions on their own, then how local and world placement of scene objects
 * follow from each other through a parent. World values are built by scaling, turning and then
 * moving a child by its parent's transform, and setting a world position runs those steps
 * backwards.
 */
#include <gtest/gtest.h>

#include "platform/engine/math.h"
#include "support/engine_fixture.h"

namespace keelson::engine {
namespace {

using TransformTest = keelson::testing::EngineTest;

// Compares plain components, so 360 and 0 count as different angles. Expected angles must be in
// the form ToEuler returns, as with -90 coming back as 270.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST(EulerAngles, RoundTripThroughRotations) {
  const Vector3 cases[] = {{0, 0, 0},   {0, 0, 90},   {0, 0, 270},  {30, 0, 0},  {0, 45, 0},
                           {10, 20, 30}, {80, 200, 350}, {300, 10, 170}};
  for (const Vector3& angles : cases) {
    // Adds the angles to a failure message, since the cases share one assertion.
    SCOPED_TRACE(::testing::Message() << angles.x << "," << angles.y << "," << angles.z);
    ExpectNear(Quaternion::FromEuler(angles).ToEuler(), angles);
  }
}

TEST(EulerAngles, ZTurnsCounterclockwise) {
  ExpectNear(Quaternion::FromEuler({0, 0, 90}).Rotate({1, 0, 0}), {0, 1, 0});
  ExpectNear(Quaternion::FromEuler({0, 0, -90}).ToEuler(), {0, 0, 270});
}

TEST_F(TransformTest, WorldValuesComposeDownTheChain) {
  auto& parent = SceneObject::Create("parent");
  auto& child = SceneObject::Create("child");
  child.SetParent(&parent, false);
  parent.GetTransform().SetLocalPosition({10, 0, 0});
  parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
  parent.GetTransform().SetLocalScale({2, 2, 1});
  child.GetTransform().SetLocalPosition({1, 0, 0});
  child.GetTransform().SetLocalEulerAngles({0, 0, 30});

  // The child's x of 1 is scaled to 2, turned by 90 degrees to (0, 2) and moved by 10, giving (10,
  // 2). The angles add up as 90 + 30 = 120.
  ExpectNear(child.GetTransform().Position(), {10, 2, 0});
  ExpectNear(child.GetTransform().EulerAngles(), {0, 0, 120});
  ExpectNear(child.GetTransform().LossyScale(), {2, 2, 1});

  // Backwards: (10, 4) less the parent's (10, 0) is (0, 4), turned back by 90 degrees it is (4,
  // 0), and divided by the scale of 2 it is (2, 0).
  child.GetTransform().SetPosition({10, 4, 0});
  ExpectNear(child.GetTransform().LocalPosition(), {2, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementUnlessAskedNotTo) {
  auto& parent = SceneObject::Create("parent");
  parent.GetTransform().SetLocalPosition({5, 5, 0});
  auto& kept = SceneObject::Create("kept");
  kept.GetTransform().SetLocalPosition({1, 1, 0});
  // By default the world position stays and the local one is recomputed: 1 - 5 = -4 on both axes.
  kept.SetParent(&parent);
  ExpectNear(kept.GetTransform().Position(), {1, 1, 0});
  ExpectNear(kept.GetTransform().LocalPosition(), {-4, -4, 0});

  auto& moved = SceneObject::Create("moved");
  moved.GetTransform().SetLocalPosition({1, 1, 0});
  // With false the local position stays, so the object moves in the world to 5 + 1 = 6 on both
  // axes.
  moved.SetParent(&parent, false);
  ExpectNear(moved.GetTransform().Position(), {6, 6, 0});
}

}  // namespace
}  // namespace keelson::engine
