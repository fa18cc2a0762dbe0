/*
 * Cuts a polygon outline into convex pieces, with their corners in anticlockwise order.
 * ConvexPieces cleans the outline, refuses what has no area or crosses itself, and turns it
 * anticlockwise, which the later steps rely on. An outline that is convex and small enough stays
 * whole; otherwise it is cut into triangles, which are joined again while they stay convex. Bad
 * input ends in std::invalid_argument, with a text that reads on from the name of the shape.
 */
#include "platform/physics2d/polygon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace keelson::physics2d {
namespace {

using engine::Vector2;
using Corners = std::vector<Vector2>;
using Indices = std::vector<size_t>;

// Turns with a smaller cross product (in square units) count as straight.
constexpr float kStraight = 1e-6f;

// Twice the signed area of the triangle, positive for a left turn: (0,0), (1,0), (1,1) gives 1.
float Cross(Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Positive when the corners run anticlockwise: a unit square gives 2, and -2 the other way round.
float TwiceArea(const Corners& p) {
  float sum = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 a = p[i], b = p[(i + 1) % p.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Compares each point with the last one kept, then drops end points that repeat the first, so an
// outline that is closed explicitly works too. Equal points that are not neighbours stay.
Corners WithoutRepeats(const std::vector<Vector2>& points) {
  Corners kept;
  for (const Vector2 p : points)
    if (kept.empty() || (p - kept.back()).Magnitude() > kWeldDistance) kept.push_back(p);
  while (kept.size() > 1 && (kept.front() - kept.back()).Magnitude() <= kWeldDistance) kept.pop_back();
  return kept;
}

// Drops corners on the line through their neighbours until none is left.
Corners WithoutStraightCorners(Corners p) {
  for (bool dropped = true; dropped && p.size() >= 3;) {
    dropped = false;
    for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
      const size_t n = p.size();
      // The limit is an area, not an angle: a right-angled corner between edges of 0.0005 gives
      // 0.00000025 and is dropped as well.
      if (std::fabs(Cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) <= kStraight) {
        // The next corner slides into place i and is skipped by ++i; the outer loop makes another
        // pass for it, and for neighbours whose turn has changed.
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
      }
    }
  }
  return p;
}

// Whether two edges that share no corner meet (touching counts).
bool EdgesMeet(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  const float d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  auto straddles = [](float u, float v) {
    return (u > kStraight && v < -kStraight) || (u < -kStraight && v > kStraight);
  };
  if (straddles(d1, d2) && straddles(d3, d4)) return true;
  // A cross product near 0 only puts r on the endless line through p and q; the box check limits
  // it to the segment.
  auto onSegment = [](Vector2 p, Vector2 q, Vector2 r, float cross) {
    return std::fabs(cross) <= kStraight && std::min(p.x, q.x) - kWeldDistance <= r.x &&
           r.x <= std::max(p.x, q.x) + kWeldDistance && std::min(p.y, q.y) - kWeldDistance <= r.y &&
           r.y <= std::max(p.y, q.y) + kWeldDistance;
  };
  return onSegment(a, b, c, d1) || onSegment(a, b, d, d2) || onSegment(c, d, a, d3) || onSegment(c, d, b, d4);
}

// Tests each pair of edges that are not neighbours: with four corners these are 0 with 2 and 1
// with 3.
bool CrossesItself(const Corners& p) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the closing corner
      if (EdgesMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
    }
  return false;
}

bool IsConvex(const Corners& p, const Indices& piece) {
  const size_t n = piece.size();
  for (size_t i = 0; i < n; ++i)
    if (Cross(p[piece[i]], p[piece[(i + 1) % n]], p[piece[(i + 2) % n]]) < -kStraight) return false;
  return true;
}

// The border counts as inside, so a corner that lies on the edge of a would-be ear stops it from
// being cut.
bool InTriangle(Vector2 q, Vector2 a, Vector2 b, Vector2 c) {
  return Cross(a, b, q) >= -kStraight && Cross(b, c, q) >= -kStraight && Cross(c, a, q) >= -kStraight;
}

// Triangles of an anticlockwise simple polygon.
std::vector<Indices> Triangulate(const Corners& p) {
  // Cuts off one ear at a time, a left-turning corner whose triangle holds no other corner of the
  // ring. Each cut shortens the ring by one, so n corners give at most n - 2 triangles.
  Indices ring(p.size());
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = i;
  std::vector<Indices> triangles;
  while (ring.size() > 3) {
    const size_t n = ring.size();
    bool clipped = false;
    for (size_t i = 0; i < n && !clipped; ++i) {
      const size_t a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
      if (Cross(p[a], p[b], p[c]) <= kStraight) continue;  // reflex or straight: not an ear
      bool empty = true;
      for (size_t j : ring)
        if (j != a && j != b && j != c && InTriangle(p[j], p[a], p[b], p[c])) {
          empty = false;
          break;
        }
      if (!empty) continue;
      triangles.push_back({a, b, c});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) throw std::invalid_argument("crosses itself");
  }
  // A last triangle without area is left out.
  if (Cross(p[ring[0]], p[ring[1]], p[ring[2]]) > kStraight) triangles.push_back(ring);
  return triangles;
}

// The piece made of `a` and `b` across their shared edge, when they share one.
bool Merge(const Indices& a, const Indices& b, Indices& merged) {
  for (size_t i = 0; i < a.size(); ++i) {
    const size_t from = a[i], to = a[(i + 1) % a.size()];
    for (size_t j = 0; j < b.size(); ++j) {
      if (b[j] != to || b[(j + 1) % b.size()] != from) continue;
      merged.clear();
      // a from `to` round to `from`, then b's corners strictly between `from` and `to`.
      for (size_t k = 0; k < a.size(); ++k) merged.push_back(a[(i + 1 + k) % a.size()]);
      for (size_t k = 2; k < b.size(); ++k) merged.push_back(b[(j + k) % b.size()]);
      return true;
    }
  }
  return false;
}

void MergeWhileConvex(const Corners& p, std::vector<Indices>& pieces, size_t maxCorners) {
  Indices merged;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < pieces.size() && !joined; ++i)
      for (size_t j = i + 1; j < pieces.size() && !joined; ++j) {
        // The two shared corners count once: two triangles make 3 + 3 - 2 = 4.
        if (pieces[i].size() + pieces[j].size() - 2 > maxCorners) continue;
        if (!Merge(pieces[i], pieces[j], merged) || !IsConvex(p, merged)) continue;
        pieces[i] = merged;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
        // Ends both inner loops, because the erase has shifted the pieces; the search starts over
        // from the first pair.
        joined = true;
      }
  }
}

}  // namespace

std::vector<Corners> ConvexPieces(const std::vector<Vector2>& points, size_t maxCorners) {
  for (Vector2 p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      throw std::invalid_argument("has a corner that is not a finite number");
  Corners p = WithoutRepeats(points);
  if (p.size() < 3)
    throw std::invalid_argument("needs at least 3 distinct points, has " + std::to_string(p.size()));
  p = WithoutStraightCorners(std::move(p));
  if (p.size() < 3) throw std::invalid_argument("has no area: its points lie on one line");
  if (CrossesItself(p)) throw std::invalid_argument("crosses itself");
  const float area = TwiceArea(p);
  if (area < 0) std::reverse(p.begin(), p.end());

  Indices all(p.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<Indices> pieces;
  if (p.size() <= maxCorners && IsConvex(p, all)) {
    pieces.push_back(all);
  } else {
    // An L with corners (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) gives four triangles, which merge
    // into two pieces of four corners if maxCorners allows 4.
    pieces = Triangulate(p);
    MergeWhileConvex(p, pieces, maxCorners);
  }
  std::vector<Corners> result;
  for (const Indices& piece : pieces) {
    Corners corners;
    for (size_t i : piece) {
      // WithoutRepeats compared neighbours only, so corners that meet within one piece are caught
      // here.
      for (Vector2 c : corners)
        if ((c - p[i]).Magnitude() <= kWeldDistance) throw std::invalid_argument("touches itself");
      corners.push_back(p[i]);
    }
    result.push_back(std::move(corners));
  }
  return result;
}

}  // namespace keelson::physics2d
