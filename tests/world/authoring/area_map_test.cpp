// Area shapes into a network of shared corner points and back.
#include "world/authoring/area_map.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/assets/component_registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics2d/components.h"
#include "platform/physics2d/scene_components.h"
#include "support/engine_fixture.h"

namespace keelson::world {
namespace {

using engine::LogType;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using physics2d::BoxCollider2D;
using physics2d::PolygonCollider2D;

// Each test builds shapes under areaParent, turns them into shared points with Area2Point, and in
// some cases turns the points back into polygon areas with point2Area. Both steps work on the
// scene objects behind the three parent handles, so the tests inspect children as well as the
// map's own lists.
class AreaMapTest : public testing::EngineTest {
 protected:
  AreaMapTest() {
    physics2d::RegisterSceneComponents(assets::ComponentRegistry::Global());
    auto& object = SceneObject::Create("map");
    map_ = &object.AddComponent<AreaMap>();
    map_->areaBase = engine::HandleOf(SceneObject::Create("base").GetTransform());
    map_->areaParent = engine::HandleOf(SceneObject::Create("areas").GetTransform());
    map_->pointParent = engine::HandleOf(SceneObject::Create("points").GetTransform());
  }

  // The parent is read from the map on each call, so a test that swaps areaParent gets its next
  // shapes under the new one. The position is set after parenting, as a world position.
  SceneObject& Area(const std::string& name, Vector3 position, Vector3 scale = {1, 1, 1}) {
    auto& area = SceneObject::Create(name);
    area.SetParent(&map_->areaParent->Owner(), false);
    area.GetTransform().SetPosition(position);
    area.GetTransform().SetLocalScale(scale);
    return area;
  }
  // Returns the collider itself so that a test can still change it, for example its offset, before
  // Area2Point reads it.
  BoxCollider2D& Box(const std::string& name, Vector3 position, Vector2 size = {1, 1}, Vector3 scale = {1, 1, 1}) {
    auto& box = Area(name, position, scale).AddComponent<BoxCollider2D>();
    box.size = size;
    return box;
  }
  PolygonCollider2D& Polygon(const std::string& name, std::vector<Vector2> points) {
    auto& polygon = Area(name, {0, 0, 0}).AddComponent<PolygonCollider2D>();
    polygon.points = std::move(points);
    return polygon;
  }
  // Drops z, so outlines can be compared as flat corner lists in the order the group holds them.
  static std::vector<Vector2> Corners(const AreaGroup& group) {
    std::vector<Vector2> corners;
    for (const auto& p : group.points) corners.push_back({p->pos().x, p->pos().y});
    return corners;
  }
  static std::vector<std::pair<int, int>> LineIds(const AreaMap& map) {
    std::vector<std::pair<int, int>> ids;
    for (const auto& line : map.lines) ids.emplace_back(line.start->id, line.end->id);
    return ids;
  }
  std::vector<std::string> Warnings() const { return log_.Texts(LogType::Warning); }

  AreaMap* map_;
};

TEST_F(AreaMapTest, TwoTouchingBoxesShareTheirTwoCommonCorners) {
  Box("left", {0, 0, 0});
  Box("right", {1, 0, 0});
  map_->Area2Point();
  // The boxes meet at x 0.5, so their eight corners make six points. Lines are not merged: each
  // box keeps its own four, and the common edge is counted twice.
  EXPECT_EQ(map_->points.size(), 6u);
  EXPECT_EQ(map_->pointParent->Owner().Children().size(), 6u);
  EXPECT_EQ(map_->lines.size(), 8u);
  ASSERT_EQ(map_->groups.size(), 2u);
  EXPECT_EQ(map_->groups[1].name, "right");
  // Sharing is checked by address: both groups must hold the very same point object, since two
  // equal positions would not move together later.
  std::set<AreaPoint*> left, shared;
  for (const auto& p : map_->groups[0].points) left.insert(p.get());
  for (const auto& p : map_->groups[1].points)
    if (left.contains(p.get())) shared.insert(p.get());
  EXPECT_EQ(shared.size(), 2u);
  for (auto* p : shared) EXPECT_FLOAT_EQ(p->pos().x, 0.5f);
  // One message is logged per merged corner, with the distance it was merged over.
  EXPECT_EQ(log_.Texts(LogType::Log), (std::vector<std::string>{"dis:0", "dis:0"}));
  EXPECT_EQ(map_->id, 6);
  EXPECT_EQ(map_->pointParent->Owner().Children()[0]->Name(), "point1");

  // Moving a shared corner moves it in both areas.
  SceneObject::Find("point1")->GetTransform().SetPosition({0.75f, 0.5f, 5});
  map_->point2Area();
  const auto& areas = map_->areaParent->Owner().Children();
  ASSERT_EQ(areas.size(), 2u);
  for (auto* area : areas) {
    const auto& collider = *area->GetComponent<PolygonCollider2D>();
    const Vector3 at = area->GetTransform().Position();
    bool found = false;
    // Outline points are relative to the area's position, so the two are added to get world
    // coordinates. Exact comparison works here because the values are exact binary fractions: the
    // left area sits at x 0.0625 and its moved corner at 0.6875, which add up to 0.75.
    for (Vector2 v : collider.points) found |= v.x + at.x == 0.75f && v.y + at.y == 0.5f;
    EXPECT_TRUE(found) << area->Name();
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AreaMapTest, CornersMergeOnlyWhenStrictlyCloserThanTheLimit) {
  struct Case {
    float apart;
    size_t points;
    std::vector<std::string> said;
  };
  // The two triangles come near each other just at (0, 0) and (apart, 0); their other corners are
  // well beyond the limit of 0.3. At exactly 0.3 all six points remain, and at 0.29 one pair
  // merges.
  for (const Case& c : {Case{0.3f, 6, {}}, Case{0.29f, 5, {"dis:0.29"}}}) {
    SCOPED_TRACE(c.apart);
    // Both cases run on the same map, so the first case's shapes go with their parent and the log
    // is emptied. Otherwise the second case would count them too.
    map_->areaParent->Owner().DestroyImmediate();
    map_->areaParent = engine::HandleOf(SceneObject::Create("areas").GetTransform());
    log_.Clear();
    Polygon("a", {{0, 0}, {1, 0}, {0, 1}});
    Polygon("b", {{c.apart, 0}, {c.apart, -1}, {c.apart - 1, -1}});
    map_->Area2Point();
    EXPECT_EQ(map_->points.size(), c.points);
    EXPECT_EQ(log_.Texts(LogType::Log), c.said);
    EXPECT_EQ(map_->lines.size(), 6u);
    // A triangle's lines: 0-1, 1-2, 2-0.
    EXPECT_EQ(LineIds(*map_)[0], std::make_pair(1, 2));
    EXPECT_EQ(LineIds(*map_)[1], std::make_pair(2, 3));
    EXPECT_EQ(LineIds(*map_)[2], std::make_pair(3, 1));
  }
}

TEST_F(AreaMapTest, ABoxGivesItsCornersInOrderWithScaleAndOffset) {
  Box("wide", {0, 0, 0}, {1, 1}, {2, 1, 1});
  Box("shifted", {10, 0, 3}).offset = {1, 2};
  map_->Area2Point();
  // Corners run clockwise from the top right. The scale of 2 turns a half width of 0.5 into 1, and
  // the second box is centred at its position plus its offset, (10, 0) + (1, 2) = (11, 2).
  EXPECT_EQ(Corners(map_->groups[0]), (std::vector<Vector2>{{1, 0.5f}, {1, -0.5f}, {-1, -0.5f}, {-1, 0.5f}}));
  EXPECT_EQ(Corners(map_->groups[1]), (std::vector<Vector2>{{11.5f, 2.5f}, {11.5f, 1.5f}, {10.5f, 1.5f}, {10.5f, 2.5f}}));
  EXPECT_EQ(map_->points[0]->pos().z, 0);
}

TEST_F(AreaMapTest, AnAreaIsPlacedAtItsAverageCornerWithItsOutlineAroundIt) {
  Box("square", {1, 1, 0}, {2, 2});
  Area("bare", {4, 4, 0});  // neither collider: an empty group
  map_->Area2Point();
  map_->point2Area();
  const auto& areas = map_->areaParent->Owner().Children();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0]->Name(), "square");
  // The corners (2, 2), (2, 0), (0, 0) and (0, 2) average to (1, 1), and the outline is each
  // corner less that average.
  EXPECT_EQ(areas[0]->GetTransform().Position(), (Vector3{1, 1, 0}));
  EXPECT_EQ(areas[0]->GetComponent<PolygonCollider2D>()->points,
            (std::vector<Vector2>{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}));
  EXPECT_EQ(areas[0]->GetComponent<BoxCollider2D>(), nullptr);
  // With no corners to average, the rebuilt area lands at the origin instead of its old (4, 4),
  // gets an empty outline and causes no warning.
  EXPECT_EQ(areas[1]->GetTransform().Position(), (Vector3{0, 0, 0}));
  EXPECT_TRUE(areas[1]->GetComponent<PolygonCollider2D>()->points.empty());
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AreaMapTest, ABoxSmallerThanTheLimitIsReportedAndItsOutlineRefusedByName) {
  Box("speck", {0, 0, 0}, {0.1f, 0.1f});
  map_->Area2Point();
  // The box's diagonal is about 0.14, below the limit of 0.3, so each later corner merges into the
  // first.
  EXPECT_EQ(map_->points.size(), 1u);
  map_->point2Area();
  // The first warning comes from Area2Point and the second from point2Area; neither call throws.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "AreaMap: the box of 'speck' is too small for combineDisLimit 0.3: its 4 corners became 1 points",
                            "AreaMap: the area 'speck' needs at least 3 distinct points, has 1"}));
}

TEST_F(AreaMapTest, APointWhoseObjectIsGoneIsNamedAndTheWorkingAreasStay) {
  Box("one", {0, 0, 0});
  map_->Area2Point();
  // The map's own point entry stays behind; just the scene object that carries its position is
  // destroyed.
  SceneObject::Find("point3")->DestroyImmediate();
  try {
    map_->point2Area();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the object of area point 3 is gone");
  }
  // The old box is still there, so the failure has to come before any working area is removed.
  // Deleting first would lose the designer's shapes.
  ASSERT_EQ(map_->areaParent->Owner().Children().size(), 1u);
  EXPECT_NE(map_->areaParent->Owner().Children()[0]->GetComponent<BoxCollider2D>(), nullptr);
}

TEST_F(AreaMapTest, CopyAreaReplacesTheWorkingAreasWithFlatCopiesOfTheSources) {
  Box("old", {0, 0, 0});
  auto& source = SceneObject::Create("reef");
  source.SetParent(&map_->areaBase->Owner(), false);
  source.GetTransform().SetPosition({3, 4, 7});
  source.AddComponent<BoxCollider2D>().size = {2, 3};
  map_->CopyArea();
  const auto& areas = map_->areaParent->Owner().Children();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->Name(), "reef");
  // The source's z of 7 becomes 0 in the copy, while x, y and the collider's size carry over.
  EXPECT_EQ(areas[0]->GetTransform().Position(), (Vector3{3, 4, 0}));
  ASSERT_NE(areas[0]->GetComponent<BoxCollider2D>(), nullptr);
  EXPECT_EQ(areas[0]->GetComponent<BoxCollider2D>()->size, (Vector2{2, 3}));
  EXPECT_EQ(map_->areaBase->Owner().Children().size(), 1u);  // the source stays
}

TEST_F(AreaMapTest, GizmoLinesFollowThePointsUnlessHidden) {
  Box("one", {0, 0, 0});
  map_->Area2Point();
  // Area2Point is not run again: the lines take their ends from the point objects as they stand
  // now, with z set to 0.
  SceneObject::Find("point1")->GetTransform().SetPosition({2, 2, 9});
  const auto lines = map_->GizmoLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, (Vector3{2, 2, 0}));
  // The last of the four lines closes the outline, so it ends at the moved point where the first
  // one starts.
  EXPECT_EQ(lines[3].second, (Vector3{2, 2, 0}));
  map_->showLine = false;
  EXPECT_TRUE(map_->GizmoLines().empty());
}

}  // namespace
}  // namespace keelson::world
