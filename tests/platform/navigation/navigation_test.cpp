// Navigation meshes baked with Recast and queried with Detour: the one swap between the world's x–y
// plane and Recast's y-up space, paths round a U-shaped area, out of reach, without a mesh and off it,
// bad polygons named, and obstacles taken from the colliders of bodies that do not move.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/navigation/nav_space.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/walkable_area.h"
#include "platform/physics2d/components.h"
#include "support/engine_fixture.h"

namespace keelson::testing {
namespace {

using engine::Vector2;
using engine::Vector3;
using navigation::NavBakeInput;
using navigation::NavMesh;
using navigation::NavPath;
using navigation::NavPathStatus;

TEST(NavSpace, SwapsYAndZBothWays) {
  const struct {
    Vector3 world, recast;
  } cases[] = {{{1, 2, 3}, {1, 3, 2}}, {{-4.5f, 0, 0}, {-4.5f, 0, 0}}, {{0, 7, -1}, {0, -1, 7}}};
  // Exact comparison is fine, as swapping two coordinates involves no arithmetic and so no
  // rounding.
  for (const auto& c : cases) {
    EXPECT_EQ(navigation::SwapWorldAndRecast(c.world), c.recast);
    EXPECT_EQ(navigation::SwapWorldAndRecast(c.recast), c.world) << "its own inverse";
  }
}

// A U open at the top: two arms of x in [0, 3] and [7, 10] joined below y = 3.
const std::vector<Vector2> kU = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};

// Widens the area by 0.05 on every side, the notch's edges included, so a path that hugs a corner
// is not refused for rounding. (3.04, 9) still counts as inside, while (5, 9) lies in the notch.
bool InU(Vector2 p) {
  const float e = 0.05f;
  const bool inBox = p.x > -e && p.x < 10 + e && p.y > -e && p.y < 10 + e;
  const bool inNotch = p.x > 3 + e && p.x < 7 - e && p.y > 3 + e;
  return inBox && !inNotch;
}

// Bakes and deals with the reported problems. A caller that passes no `problemsOut` expects a bake
// without any, and a problem then fails the test; one that passes it gets the list to check. The
// mesh may be null either way.
std::unique_ptr<NavMesh> Bake(NavBakeInput input, std::vector<std::string>* problemsOut = nullptr) {
  std::vector<std::string> problems;
  auto mesh = NavMesh::Bake(input, problems);
  if (problemsOut) *problemsOut = problems;
  else EXPECT_TRUE(problems.empty()) << problems.front();
  return mesh;
}

TEST(NavMesh, APathGoesRoundTheUFromStartToEnd) {
  auto mesh = Bake({{{"harbour", kU, 0}}, {}, {0.1f, 0}});
  ASSERT_TRUE(mesh);
  NavPath path;
  const Vector3 start{1.5f, 9, 0}, end{8.5f, 9, 0};
  mesh->FindPath(start, end, -1, path);
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  // The start, the notch's corners near (3, 3) and (7, 3), and the end make four.
  ASSERT_GE(path.corners.size(), 4u) << "it turns at both inner corners";
  EXPECT_EQ(path.corners.front(), start);
  EXPECT_EQ(path.corners.back(), end);
  // Corners alone would not show a leg that cuts across the notch, so points along each leg are
  // tested too, at steps of a twentieth. Writing `i + 1 < size` keeps the bound from wrapping when
  // there are no corners.
  for (size_t i = 0; i + 1 < path.corners.size(); ++i)
    for (float t = 0; t <= 1; t += 0.05f) {
      const Vector3 a = path.corners[i], b = path.corners[i + 1];
      const Vector2 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      ASSERT_TRUE(InU(p)) << "leg " << i << " leaves the area at (" << p.x << ", " << p.y << ")";
    }
  for (const Vector3& c : path.corners) EXPECT_EQ(c.z, 0) << "the mesh lies at z 0";
}

TEST(NavMesh, OutOfReachOffTheMeshOrWithoutOne) {
  // Two separate squares with a gap from x = 10 to x = 20, so the mesh has two parts with no way
  // between them.
  auto mesh = Bake({{{"water", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0}, {"island", {{20, 0}, {25, 0}, {25, 5}, {20, 5}}, 0}},
                    {},
                    {0.25f, 0}});
  ASSERT_TRUE(mesh);
  NavPath path;
  // Both ends lie on the mesh but on different parts, which gives a partial path rather than an
  // invalid one.
  mesh->FindPath({1, 1, 0}, {22, 2, 0}, -1, path);
  EXPECT_EQ(path.status, NavPathStatus::Partial) << "the island cannot be reached from the water";
  ASSERT_FALSE(path.corners.empty());
  EXPECT_NEAR(path.corners.back().x, 10, 0.3f) << "it ends at the water's edge nearest the island";

  // Here one end lies on no part of the mesh. The second case ends at x = 15, 5 units from either
  // square.
  const struct {
    Vector3 start, end;
    const char* what;
  } off[] = {{{50, 50, 0}, {1, 1, 0}, "start off the mesh"}, {{1, 1, 0}, {15, 2, 0}, "end between the two"}};
  for (const auto& c : off) {
    // `path` still holds the corners of the partial result when the loop begins, so the check for
    // no corners also shows that a failed search clears old ones.
    mesh->FindPath(c.start, c.end, -1, path);
    EXPECT_EQ(path.status, NavPathStatus::Invalid) << c.what;
    EXPECT_TRUE(path.corners.empty()) << c.what;
  }
  // The mask has one bit per area type. -1 sets them all, as in the calls above, and 0 sets none,
  // so even two points on the same square do not connect.
  mesh->FindPath({1, 1, 0}, {2, 2, 0}, 0, path);
  EXPECT_EQ(path.status, NavPathStatus::Invalid) << "a mask of no area types walks nothing";

  std::vector<std::string> problems;
  // With no polygons at all the result is null, and the list is passed so that a reported problem
  // does not fail the helper.
  EXPECT_FALSE(Bake({{}, {}, {}}, &problems)) << "nothing walkable, no mesh";
}

TEST(NavMesh, BadPolygonsAreNamedAndLeftOut) {
  // Each row breaks one rule. In "knot" the first and third edges cross at (2, 2); in "deep" the
  // type is one past the last allowed, 15.
  const struct {
    navigation::NavPolygon polygon;
    const char* says;
  } cases[] = {
      {{"reef", {{0, 0}, {1, 1}}, 0}, "walkable area 'reef': its polygon needs at least 3 distinct points, has 2"},
      {{"knot", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, 0}, "walkable area 'knot': its polygon crosses itself"},
      {{"deep", {{0, 0}, {4, 0}, {4, 4}}, 16}, "walkable area 'deep': area type 16 is not one of 0 to 15"},
      {{"nan", {{0, 0}, {NAN, 0}, {4, 4}}, 0}, "walkable area 'nan': its polygon has a corner that is not a finite"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    // The bad polygon is baked together with a good square, to show that one does not spoil the
    // other. The square begins at x = 10, clear of the bad shapes, so the path below can run only
    // on it.
    auto mesh = Bake({{c.polygon, {"sea", {{10, 0}, {14, 0}, {14, 4}, {10, 4}}, 0}}, {}, {0.25f, 0}}, &problems);
    ASSERT_EQ(problems.size(), 1u) << c.says;
    // `rfind` with position 0 matches only at the start, so the message may go on after the
    // expected words.
    EXPECT_EQ(problems[0].rfind(c.says, 0), 0u) << problems[0];
    ASSERT_TRUE(mesh) << "the good area is still baked";
    NavPath path;
    mesh->FindPath({11, 1, 0}, {13, 3, 0}, -1, path);
    EXPECT_EQ(path.status, NavPathStatus::Complete) << c.says;
  }
  std::vector<std::string> problems;
  // At a cell size of 0.01 a side of 100000 needs ten million cells, and the square of that for
  // the whole area. The bake has to refuse this with a message rather than try it.
  EXPECT_FALSE(Bake({{{"ocean", {{0, 0}, {1e5f, 0}, {1e5f, 1e5f}}, 0}}, {}, {0.01f, 0}}, &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("a larger cell size makes fewer"), std::string::npos) << problems[0];
}

TEST(NavPath, CopiesAsManyCornersAsFitAndClears) {
  NavPath path;
  path.status = NavPathStatus::Complete;
  path.corners = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}};
  // One buffer is smaller than the path and one larger. The returned count, 2 and then 3, is the
  // number of corners written, not the size of the buffer.
  std::vector<Vector3> two(2), five(5);
  EXPECT_EQ(path.GetCorners(two), 2u);
  EXPECT_EQ(two[1], (Vector3{3, 4, 0}));
  EXPECT_EQ(path.GetCorners(five), 3u);
  EXPECT_EQ(five[2], (Vector3{5, 6, 0}));
  path.ClearCorners();
  EXPECT_TRUE(path.corners.empty());
  // Clearing resets the status as well, so an emptied path does not still claim to be complete.
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
}

class NavigationSystem : public EngineTest {
 protected:
  // Initialized after the `EngineTest` base, so `engine_` already exists when the system is added
  // to it.
  navigation::Navigation& navigation_ = navigation::Navigation::AddTo(*engine_);

  // A water square of 20 with a rock in its middle, in a scene of its own.
  engine::Scene& LoadHarbour(bool rockMoves) {
    return engine::SceneManager::Load("harbour", engine::SceneLoadMode::Single, [&](engine::Scene&) {
      auto& water = engine::SceneObject::Create("water");
      // The area's points are relative to its object, so the square from 0 to 20 covers -10 to 10
      // in the world and the rock at the origin stands in its middle.
      water.GetTransform().SetPosition({-10, -10, 0});
      auto& area = water.AddComponent<navigation::WalkableArea>();
      area.points = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
      area.cellSize = 0.2f;
      area.agentRadius = 0.5f;
      auto& rock = engine::SceneObject::Create("rock");
      // Covers x from -2 to 2 and y from -6 to 6. That leaves 4 units of water above and below, or
      // 3 once the agent's radius of 0.5 is kept from both sides.
      rock.AddComponent<physics2d::BoxCollider2D>().size = {4, 12};
      // The body is the one difference between the two scenes; it marks the collider as something
      // that can move.
      if (rockMoves) rock.AddComponent<physics2d::Rigidbody2D>();
    });
  }
};

TEST_F(NavigationSystem, ASceneIsBakedWhenBuiltAndItsStillCollidersAreObstacles) {
  LoadHarbour(false);
  NavPath path;
  // The straight line between these points runs through the rock, so a direct path of two corners
  // would mean that the obstacle was missed.
  navigation_.FindPath({-5, 0, 0}, {5, 0, 0}, -1, path);
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u) << "it goes round the rock";
  // The rock grown by the radius reaches 2.5 in x and 6.5 in y. A corner needs to clear just one
  // of the two to be outside it.
  for (const Vector3& c : path.corners)
    EXPECT_TRUE(std::fabs(c.x) >= 2.5f || std::fabs(c.y) >= 6.5f)
        << "a corner within the agent's radius of the rock: " << c.x << ", " << c.y;

  LoadHarbour(true);
  navigation_.FindPath({-5, 0, 0}, {5, 0, 0}, -1, path);
  EXPECT_EQ(path.corners.size(), 2u) << "a moving body's collider is no obstacle";
}

TEST_F(NavigationSystem, ABakeOnRequestSeesChangesAndUnloadingDropsTheMesh) {
  engine::Scene& scene = LoadHarbour(false);
  // Changing the scene does not rebuild the mesh. The rock is inactive now, yet the next path
  // still goes round it until `Bake` is called.
  engine::SceneObject::Find("rock")->SetActive(false);
  NavPath path;
  navigation_.FindPath({-5, 0, 0}, {5, 0, 0}, -1, path);
  EXPECT_GE(path.corners.size(), 3u) << "the old mesh until a bake";
  EXPECT_TRUE(navigation_.Bake().empty());
  navigation_.FindPath({-5, 0, 0}, {5, 0, 0}, -1, path);
  EXPECT_EQ(path.corners.size(), 2u);

  // Two points make no polygon, and this is the scene's only area, so the bake leaves nothing to
  // walk on and the search below turns invalid.
  engine::SceneObject::Find("water")->GetComponent<navigation::WalkableArea>()->points = {{0, 0}, {1, 1}};
  const auto problems = navigation_.Bake();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Navigation of scene 'harbour': walkable area 'water': its polygon needs at least 3 "
                         "distinct points, has 2; it is left out");
  // The same texts are both returned and logged as errors. Comparing the whole list also shows
  // that the earlier bakes logged none.
  EXPECT_EQ(log_.Texts(engine::LogType::Error), problems);
  navigation_.FindPath({-5, 0, 0}, {5, 0, 0}, -1, path);
  EXPECT_EQ(path.status, NavPathStatus::Invalid);

  engine::SceneManager::Unload(scene);
  EXPECT_EQ(navigation_.MeshOf(scene), nullptr);
}

}  // namespace
}  // namespace keelson::testing
