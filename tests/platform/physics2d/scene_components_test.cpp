// The 2D physics components built by name from scene descriptions, with their fields, and the
// scene format page's example doing what the page says.
#include "platform/physics2d/scene_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/component_registry.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "platform/physics2d/physics2d.h"
#include "support/doc_example.h"
#include "support/engine_fixture.h"

namespace keelson::physics2d {
namespace {

using engine::SceneObject;
using nlohmann::json;

// Builds physics objects from scene text and checks the fields that arrive in the components and
// the contacts the objects then make. The fixture fills a registry of its own, and Build parses
// the text and makes the objects from it. One test reads the fields with no physics added; the
// other adds it, plays the example from the docs and compares what Heard wrote down.
class Heard : public engine::Component, public ContactListener2D {
 public:
  std::vector<std::string> names;
  void OnContact2D(const Contact2D& c) override {
    const bool enter = c.kind == ContactKind::TriggerEnter || c.kind == ContactKind::CollisionEnter;
    const bool trigger = c.kind == ContactKind::TriggerEnter || c.kind == ContactKind::TriggerExit;
    names.push_back(std::string(trigger ? "trigger " : "collision ") + (enter ? "enter " : "exit ") +
                    c.otherName);
  }
};

class Physics2DScenes : public testing::EngineTest {
 protected:
  // Has to come before Build, which finds component types such as "Rigidbody2D" by name in this
  // registry.
  Physics2DScenes() { RegisterSceneComponents(registry_); }
  std::vector<SceneObject*> Build(const std::string& text) {
    const auto description = assets::SceneDescription::Parse(text, "test.scene", false);
    return assets::BuildObjects(description, {}, "test.scene", nullptr, registry_);
  }
  assets::ComponentRegistry registry_;
};

TEST_F(Physics2DScenes, EachComponentIsBuiltByNameWithItsFields) {
  // json::array is written out where a list must stay a list, because nlohmann::json takes a
  // braced list of pairs that each begin with a string for an object.
  const json scene = {
      {"objects",
       json::array(
           {{{"name", "Hull"},
             {"components",
              json::array({{{"type", "Rigidbody2D"},
                            {"fields",
                             {{"bodyType", 1},
                              {"gravityScale", 0.5},
                              {"mass", 3},
                              {"velocity", {1, 2}},
                              {"angularVelocity", 45}}}},
                           {{"type", "BoxCollider2D"},
                            {"fields", {{"size", {2, 3}}, {"offset", {0.5, 0}}, {"isTrigger", true}}}},
                           {{"type", "CircleCollider2D"}, {"enabled", false}, {"fields", {{"radius", 4}}}},
                           {{"type", "PolygonCollider2D"},
                            {"fields", {{"points", {{0, 0}, {1, 0}, {0, 1}}}}}}})}}})}};
  SceneObject& hull = *Build(scene.dump()).at(0);
  const auto& body = *hull.GetComponent<Rigidbody2D>();
  // The description gives the enum by its number, so 1 must arrive as Kinematic.
  EXPECT_EQ(body.bodyType, BodyType2D::Kinematic);
  EXPECT_FLOAT_EQ(body.gravityScale, 0.5f);
  EXPECT_FLOAT_EQ(body.mass, 3);
  EXPECT_FLOAT_EQ(body.velocity.y, 2);
  EXPECT_FLOAT_EQ(body.angularVelocity, 45);
  const auto& box = *hull.GetComponent<BoxCollider2D>();
  EXPECT_FLOAT_EQ(box.size.y, 3);
  EXPECT_FLOAT_EQ(box.offset.x, 0.5f);
  EXPECT_TRUE(box.isTrigger);
  // "enabled" stands beside "fields", not within it, and a disabled component is still found by
  // GetComponent.
  EXPECT_FALSE(hull.GetComponent<CircleCollider2D>()->Enabled());
  EXPECT_FLOAT_EQ(hull.GetComponent<CircleCollider2D>()->radius, 4);
  EXPECT_EQ(hull.GetComponent<PolygonCollider2D>()->points.size(), 3u);
}

TEST_F(Physics2DScenes, TheDocsBoatHearsItsBuoyAndHitsItsRock) {
  Physics2D::AddTo(*engine_);
  engine::Time::SetFixedDeltaTime(1.0f / 64);
  // The example comes from the page itself, so moving its buoy or rock, or putting another object
  // before the boat, changes what this test sees.
  const auto roots = Build(testing::DocExample("scenes.md", "physics scene"));
  SceneObject& boat = *roots.at(0);
  // Added in code, as the listener is the test's own type and the description does not name it.
  auto& heard = boat.AddComponent<Heard>();
  boat.GetComponent<Rigidbody2D>()->velocity = {4, 0};
  for (int i = 0; i < 128; ++i) engine_->Step(1.0 / 64);  // past the buoy at x = 4
  // Starts 2 below the rock. One second at 4 units a second would end at y = 8, so a y under 6
  // shows that the rock held the boat.
  boat.GetTransform().SetPosition({0.5f, 4, 0});
  boat.GetComponent<Rigidbody2D>()->velocity = {0, 4};
  for (int i = 0; i < 64; ++i) engine_->Step(1.0 / 64);  // up into the rock at y = 6
  // The rock has an enter and no exit, so the boat must still be touching it when the steps end.
  EXPECT_EQ(heard.names,
            (std::vector<std::string>{"trigger enter Buoy", "trigger exit Buoy", "collision enter Rock"}));
  EXPECT_LT(boat.GetTransform().Position().y, 6) << "the rock stops it";
}

}  // namespace
}  // namespace keelson::physics2d
