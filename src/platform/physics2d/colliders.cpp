// The colliders' shapes as convex pieces in their object's frame.
#include <box2d/b2_settings.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics2d/components.h"
#include "platform/physics2d/polygon.h"

namespace keelson::physics2d {
namespace {

using engine::Vector2;

std::string NumberText(float v) {
  // The text has six decimals: 0.500000 is cut to 0.5. The point stops the erasing, so 100.000000
  // keeps its whole zeros and, once the bare point is dropped, reads 100.
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<Collider2D::Piece> BoxCollider2D::Pieces(Vector2 scale) const {
  const float w = std::fabs(size.x * scale.x), h = std::fabs(size.y * scale.y);
  // The test is negated so that a NaN size, which fails every ordered comparison, is refused too.
  if (!(w > kWeldDistance && h > kWeldDistance))
    throw std::invalid_argument("a box needs a size above " + NumberText(kWeldDistance) + " each way, not [" +
                                NumberText(size.x) + ", " + NumberText(size.y) + "]");
  const Vector2 c{offset.x * scale.x, offset.y * scale.y};
  Piece piece;
  // Anticlockwise from the lower left. Width and height are absolute, so a mirroring scale does
  // not reverse the order.
  piece.points = {{c.x - w / 2, c.y - h / 2},
                  {c.x + w / 2, c.y - h / 2},
                  {c.x + w / 2, c.y + h / 2},
                  {c.x - w / 2, c.y + h / 2}};
  return {piece};
}

void BoxCollider2D::ShapeKey(std::vector<float>& key) const { key.insert(key.end(), {size.x, size.y}); }

std::vector<Collider2D::Piece> CircleCollider2D::Pieces(Vector2 scale) const {
  // Under uneven scale the circle stays a circle by taking the larger axis: radius 0.5 at scale
  // (2, -3) gives 1.5.
  const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
  if (!(r > 0)) throw std::invalid_argument("a circle needs a radius above 0, not " + NumberText(radius));
  Piece piece;
  piece.center = {offset.x * scale.x, offset.y * scale.y};
  piece.radius = r;
  return {piece};
}

void CircleCollider2D::ShapeKey(std::vector<float>& key) const { key.push_back(radius); }

std::vector<Collider2D::Piece> PolygonCollider2D::Pieces(Vector2 scale) const {
  std::vector<Vector2> corners;
  corners.reserve(points.size());
  // The offset is added before scaling, so it grows with the shape.
  for (Vector2 p : points) corners.push_back({(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y});
  std::vector<Piece> pieces;
  // Box2D limits the vertices of one polygon, so a single collider may yield several pieces.
  for (auto& convex : ConvexPieces(corners, b2_maxPolygonVertices)) {
    Piece piece;
    piece.points = std::move(convex);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

void PolygonCollider2D::ShapeKey(std::vector<float>& key) const {
  // Both coordinates go in, in corner order, so moving or adding a corner changes the key.
  for (Vector2 p : points) key.insert(key.end(), {p.x, p.y});
}

}  // namespace keelson::physics2d
