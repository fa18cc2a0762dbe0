// Polygons as convex pieces: what is dropped, what is split, what is refused; and a polygon collider
// that is refused leaves its body without a shape and says why.
#include "platform/physics2d/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/physics2d/physics2d.h"
#include "support/engine_fixture.h"

namespace keelson::physics2d {
namespace {

using engine::Vector2;
using Corners = std::vector<Vector2>;

// Cuts polygons into convex pieces and judges the pieces by their geometry, then gives shapes to
// colliders and asks the physics what it finds. The cuts themselves are not spelled out: every
// piece must pass ConvexAnticlockwise and the areas must add up to the polygon's. Area is signed,
// positive for anticlockwise corners, and ConvexAnticlockwise relies on that sign. ConvexPieces
// throws on a polygon it refuses, while a collider logs the reason and goes without a shape.
float Area(const Corners& p) {
  float sum = 0;
  for (size_t i = 0; i < p.size(); ++i)
    sum += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return sum / 2;
}

// Looks at each three corners in a row, wrapping at the end; a negative cross product is a right
// turn. The -1e-6 leaves room for rounding where corners lie on a line, and the area test refuses
// a piece whose corners all do.
bool ConvexAnticlockwise(const Corners& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-6f) return false;
  }
  return Area(p) > 0;
}

// Goes anticlockwise from (radius, 0) without repeating the first corner. Twelve corners at radius
// 1 enclose 12 * sin(30°) / 2 = 3, the area in the table below.
Corners RegularPolygon(int corners, float radius) {
  Corners p;
  for (int i = 0; i < corners; ++i)
    p.push_back({radius * std::cos(6.2831853f * i / corners), radius * std::sin(6.2831853f * i / corners)});
  return p;
}

// The first square keeps 4 of its 7 points: repeats go, and so does (2, 2.001), a thousandth from
// its neighbour. The L is 3 * 3 less a notch of 2 * 2, so 5. The star is given clockwise, yet its
// pieces must come out anticlockwise.
TEST(Physics2DPolygon, PiecesAreConvexSmallAndCoverThePolygon) {
  struct Case {
    const char* name;
    Corners points;
    size_t pieces;  // 0: more than one, however many
    float area;
  } cases[] = {
      {"a square given clockwise with repeated corners",
       {{0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 2.001f}, {2, 0}, {0, 0}},
       1,
       4},
      {"a corner on the line between its neighbours", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, 1, 4},
      {"an L (concave)", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 5},
      {"a 12-cornered circle, beyond 8 corners", RegularPolygon(12, 1), 0, 3},
      {"a star", {{0, 3}, {1, 1}, {3, 0}, {1, -1}, {0, -3}, {-1, -1}, {-3, 0}, {-1, 1}}, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 8 is the most corners a piece may have, which is why even the convex 12-cornered circle
    // is split.
    const auto pieces = ConvexPieces(c.points, 8);
    if (c.pieces) {
      EXPECT_EQ(pieces.size(), c.pieces);
    } else {
      EXPECT_GT(pieces.size(), 1u);
    }
    float area = 0;
    for (const Corners& piece : pieces) {
      EXPECT_LE(piece.size(), 8u);
      EXPECT_GE(piece.size(), 3u);
      EXPECT_TRUE(ConvexAnticlockwise(piece));
      // A gap between pieces would lower the sum and an overlap would raise it.
      area += Area(piece);
    }
    EXPECT_NEAR(area, c.area, 1e-3);
  }
}

// In the second case (1.001, 1) counts as (1, 1) again, which leaves two points. In the last, the
// signed halves cancel to an area of 0, yet the error must name the crossing and not points on one
// line.
TEST(Physics2DPolygon, RefusesPolygonsTheLibraryWouldAssertOn) {
  struct Case {
    Corners points;
    const char* error;
  } cases[] = {
      {{}, "needs at least 3 distinct points, has 0"},
      {{{1, 1}, {1, 1}, {2, 2}, {1.001f, 1}}, "needs at least 3 distinct points, has 2"},
      {{{0, 0}, {1, 1}, {2, 2}}, "has no area: its points lie on one line"},
      {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, "crosses itself"},
  };
  for (const Case& c : cases) {
    try {
      ConvexPieces(c.points, 8);
      // Without this, a polygon that was accepted would skip the catch and the case would pass.
      ADD_FAILURE() << "accepted, wanted: " << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

using Physics2DPolygonCollider = testing::EngineTest;

TEST_F(Physics2DPolygonCollider, AConcavePolygonHoldsItsArmsNotItsNotch) {
  auto& physics = Physics2D::AddTo(*engine_);
  auto& rock = engine::SceneObject::Create("Rock");
  rock.GetTransform().SetPosition({10, 0, 0});
  rock.AddComponent<PolygonCollider2D>().points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Relative to the rock at x = 10 the three points are (2.5, 0.5) and (0.5, 2.5) in the arms and
  // (2, 2) in the notch.
  EXPECT_EQ(physics.OverlapPoint({12.5f, 0.5f}).size(), 1u);
  EXPECT_EQ(physics.OverlapPoint({10.5f, 2.5f}).size(), 1u);
  EXPECT_TRUE(physics.OverlapPoint({12, 2}).empty());
}

TEST_F(Physics2DPolygonCollider, ShapesTheLibraryCannotTakeAreReportedAndLeftOut) {
  auto& physics = Physics2D::AddTo(*engine_);
  auto& object = engine::SceneObject::Create("Fog");
  object.AddComponent<BoxCollider2D>().size = {0, 1};
  object.AddComponent<CircleCollider2D>().radius = std::numeric_limits<float>::infinity();
  object.AddComponent<PolygonCollider2D>().points = {
      {0, 0}, {1, 0}, {0, std::numeric_limits<float>::quiet_NaN()}};
  // The first call after the colliders are set up, with no frame run: the query itself must try
  // the shapes and log the three errors.
  EXPECT_TRUE(physics.OverlapCircle({0, 0}, 100).empty());
  EXPECT_EQ(
      log_.Texts(engine::LogType::Error),
      (std::vector<std::string>{
          "BoxCollider2D on \"Fog\": a box needs a size above 0.005 each way, "
          "not [0, 1]; it has no shape until "
          "that changes",
          "CircleCollider2D on \"Fog\": its shape reaches beyond 1000000 units or is not a number; it has no "
          "shape until that changes",
          "PolygonCollider2D on \"Fog\": has a corner that is not a finite "
          "number; it has no shape until that "
          "changes"}));
}

TEST_F(Physics2DPolygonCollider, TooFewPointsAreReportedOnceAndLeaveNoShapeUntilFixed) {
  auto& physics = Physics2D::AddTo(*engine_);
  auto& rock = engine::SceneObject::Create("Rock");
  auto& polygon = rock.AddComponent<PolygonCollider2D>();
  polygon.points = {{0, 0}, {1, 0}, {1, 0}};
  // Several frames meet the same bad points, yet one line is expected in the log.
  Frames(3);
  EXPECT_TRUE(physics.OverlapPoint({0.5f, 0}).empty());
  EXPECT_EQ(
      log_.Texts(engine::LogType::Error),
      std::vector<std::string>{
          "PolygonCollider2D on \"Rock\": needs at least 3 distinct points, has 2; it has no shape until "
          "that changes"});
  // Changes the vector in place, with no call that tells the collider, so the next query has to
  // notice. The repeated (1, 0) still drops out, and the triangle left holds (0.25, 0.25).
  polygon.points.push_back({0, 1});
  EXPECT_EQ(physics.OverlapPoint({0.25f, 0.25f}).size(), 1u);
}

}  // namespace
}  // namespace keelson::physics2d
