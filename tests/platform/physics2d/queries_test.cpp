// Ray casts and overlaps over the worlds of the loaded scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics2d/physics2d.h"
#include "support/engine_fixture.h"

namespace keelson::physics2d {
namespace {

using engine::SceneObject;

// Places colliders where the answers can be worked out by hand and checks what rays and overlaps
// return. A box from x = 2 to 4 and a circle from 5 to 7 lie in a row, with a trigger above the
// origin at y = 5. No step is run, so queries must find the colliders as they stand at the call.
class Physics2DQueries : public testing::EngineTest {
 protected:
  Physics2DQueries() {
    auto& near = SceneObject::Create("Near");
    near.GetTransform().SetPosition({3, 0, 0});
    near.AddComponent<BoxCollider2D>().size = {2, 2};
    auto& far = SceneObject::Create("Far");
    far.GetTransform().SetPosition({6, 0, 0});
    far.AddComponent<CircleCollider2D>().radius = 1;
    auto& buoy = SceneObject::Create("Buoy");
    buoy.GetTransform().SetPosition({0, 5, 0});
    auto& trigger = buoy.AddComponent<CircleCollider2D>();
    trigger.isTrigger = true;
  }
  // Keeps the order, which the tests check, and reads through the handles, so the objects must
  // still exist.
  static std::vector<std::string> Names(const std::vector<engine::Handle<SceneObject>>& objects) {
    std::vector<std::string> names;
    for (const auto& o : objects) names.push_back(o->Name());
    return names;
  }
  Physics2D& physics_ = Physics2D::AddTo(*engine_);
};

TEST_F(Physics2DQueries, ARayStopsAtTheNearestCollider) {
  // The direction is 2 long on purpose: the distance must come out in world units, 2 to the box's
  // left side, and not as 1 length of the direction.
  const auto hit = physics_.Raycast({0, 0}, {2, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Near");
  EXPECT_NEAR(hit->point.x, 2, 1e-4);
  EXPECT_NEAR(hit->distance, 2, 1e-4);
  EXPECT_NEAR(hit->normal.x, -1, 1e-4);
  EXPECT_FALSE(physics_.Raycast({0, 0}, {1, 0}, 1.5f)) << "short of it";
  EXPECT_FALSE(physics_.Raycast({0, 0}, {0, -1}, 10)) << "the other way";
  EXPECT_EQ(physics_.Raycast({0, 0}, {0, 1}, 10)->object->Name(), "Buoy") << "triggers count";
  EXPECT_FALSE(physics_.Raycast({3, 0}, {1, 0}, 1e-30f)) << "shorter than a float tells from its origin";
  EXPECT_THROW(physics_.Raycast({0, 0}, {0, 0}, 10), std::invalid_argument);
}

TEST_F(Physics2DQueries, OverlapsFindEachObjectOnceNearestFirst) {
  EXPECT_EQ(Names(physics_.OverlapPoint({3.5f, 0.5f})), std::vector<std::string>{"Near"});
  EXPECT_TRUE(physics_.OverlapPoint({4.5f, 0}).empty()) << "between the box and the circle";
  // From 4.6 the circle's edge at 5 is 0.4 away and the box's at 4 is 0.6, so Far comes first;
  // from 4.4 it is the reverse. A radius of 0.7 reaches both.
  EXPECT_EQ(Names(physics_.OverlapCircle({4.6f, 0}, 0.7f)), (std::vector<std::string>{"Far", "Near"}));
  EXPECT_EQ(Names(physics_.OverlapCircle({4.4f, 0}, 0.7f)), (std::vector<std::string>{"Near", "Far"}));
  EXPECT_TRUE(physics_.OverlapCircle({0, 0}, 0.5f).empty());
}

TEST_F(Physics2DQueries, ADisabledColliderIsNotFound) {
  // Queried straight after, with no step to take the shape out first.
  SceneObject::Find("Near")->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_TRUE(physics_.OverlapPoint({3, 0}).empty());
  EXPECT_EQ(physics_.Raycast({0, 0}, {1, 0}, 10)->object->Name(), "Far");
}

}  // namespace
}  // namespace keelson::physics2d
