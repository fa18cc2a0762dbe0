/*
 * Turns one object's solid colliders into world polygons for a navigation bake. Each collider
 * supplies convex pieces already scaled in the object's frame; this code rotates and moves their
 * points, rounds circles out to polygons, and appends one obstacle per piece, named after the
 * object.
 */
#include "platform/navigation/obstacles.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/physics2d/components.h"

namespace keelson::navigation {

void AddObstacles(const engine::SceneObject& object, std::vector<NavPolygon>& obstacles) {
  using physics2d::Collider2D;
  const auto* body = object.GetComponent<physics2d::Rigidbody2D>();
  // A moving body's colliders would leave a hole in the mesh where it stood at bake time.
  if (body && body->Enabled() && body->bodyType != physics2d::BodyType2D::Static) return;
  const engine::Transform& t = object.GetTransform();
  const engine::Vector3 at = t.Position(), scale = t.LossyScale();
  const engine::Quaternion turn = t.Rotation();
  auto world = [&](engine::Vector2 p) {
    const engine::Vector3 w = turn.Rotate({p.x, p.y, 0});
    return engine::Vector2{at.x + w.x, at.y + w.y};
  };
  for (const auto& c : object.Components()) {
    const auto* collider = dynamic_cast<const Collider2D*>(c.get());
    if (!collider || !collider->Enabled() || collider->isTrigger) continue;
    std::vector<Collider2D::Piece> pieces;
    try {
      pieces = collider->Pieces({scale.x, scale.y});
    } catch (const std::invalid_argument&) {
      continue;  // the physics system reports a bad shape, naming it
    }
    for (const Collider2D::Piece& piece : pieces) {
      NavPolygon polygon{object.Name(), {}, 0};
      // Empty points mark a circle. Dividing by cos(pi/16), about 0.981, puts the sides' midpoints
      // on the circle: radius 1 gives corners at about 1.02.
      if (piece.points.empty()) {
        // The polygon around the circle, so its sides never cut inside it.
        const float r = piece.radius / std::cos(std::numbers::pi_v<float> / kCircleSides);
        for (int i = 0; i < kCircleSides; ++i) {
          const float a = 2 * std::numbers::pi_v<float> * float(i) / kCircleSides;
          polygon.points.push_back(world({piece.center.x + r * std::cos(a), piece.center.y + r * std::sin(a)}));
        }
      } else {
        for (engine::Vector2 p : piece.points) polygon.points.push_back(world(p));
      }
      obstacles.push_back(std::move(polygon));
    }
  }
}

}  // namespace keelson::navigation
