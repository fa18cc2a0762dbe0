/*
 * Converts collider areas to an editable point network and back. CopyArea fills the working
 * parent, Area2Point reads the colliders there into groups, points and lines, and point2Area
 * replaces the working areas with polygons built from the groups. Corner positions are not stored
 * in the network: they are read from the point objects' transforms each time, so point2Area and
 * GizmoLines pick up points that were moved. AddPoint is where corners merge, and groups and lines
 * share its points through shared_ptr. Running Area2Point again discards the network, including
 * moves that point2Area has not yet written back.
 */
#include "world/authoring/area_map.h"

#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/assets/scene_saver.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics2d/components.h"
#include "platform/physics2d/polygon.h"

namespace keelson::world {
namespace {

using engine::Vector2;
using engine::Vector3;

// The shortest decimal that reads back as the same float.
std::string FloatText(float v) {
  // The shortest form of a float is well under 32 characters, so to_chars cannot run out of room
  // and its error code is not examined.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// As many corners as a convex piece of the physics library may have.
constexpr size_t kPieceCorners = 8;

}  // namespace

Vector3 AreaPoint::pos() const {
  if (!tf) throw std::runtime_error("the object of area point " + std::to_string(id) + " is gone");
  return tf->Position();
}

Vector2 AreaLine::StartPos() const {
  const Vector3 p = start->pos();
  return {p.x, p.y};
}

Vector2 AreaLine::EndPos() const {
  const Vector3 p = end->pos();
  return {p.x, p.y};
}

engine::Transform& AreaMap::Required(const engine::Handle<engine::Transform>& field, const char* name) const {
  if (!field) throw std::logic_error("AreaMap on '" + Owner().Name() + "' has no " + name);
  return *field.Get();
}

void AreaMap::clearChild(engine::Transform& tf) {
  // Held in a local list, so the loop does not walk the parent's own child list while children are
  // being destroyed.
  const std::vector<engine::SceneObject*> children = tf.Owner().Children();
  for (auto* child : children) child->DestroyImmediate();
}

// Returns the first point in creation order that is near enough, not the nearest, and that point
// stays where it is. The result therefore depends on order: with a limit of 0.3, corners at x = 0,
// 0.25 and 0.5 on one row give points at 0 and 0.5, because 0.25 joins the first and 0.5 is
// measured from 0.
std::shared_ptr<AreaPoint> AreaMap::AddPoint(Vector2 pos) {
  for (const auto& point : points) {
    const Vector3 p = point->pos();
    const float distance = std::hypot(p.x - pos.x, p.y - pos.y);
    if (distance < combineDisLimit) {
      engine::EngineLog::Info("dis:" + FloatText(distance));
      return point;
    }
  }
  ++id;
  auto& sphere = engine::SceneObject::Create("point" + std::to_string(id));
  sphere.SetParent(&Required(pointParent, "pointParent").Owner(), false);
  sphere.GetTransform().SetPosition({pos.x, pos.y, 0});
  auto point = std::make_shared<AreaPoint>(AreaPoint{id, engine::HandleOf(sphere.GetTransform())});
  points.push_back(point);
  return point;
}

AreaLine& AreaMap::AddLine(std::shared_ptr<AreaPoint> start, std::shared_ptr<AreaPoint> end) {
  // The returned reference points into the vector, so a later AddLine may invalidate it.
  return lines.emplace_back(AreaLine{std::move(start), std::move(end)});
}

// The copies are made before the working areas go, so a source that cannot be copied loses nothing.
void AreaMap::CopyArea() {
  engine::Transform& parent = Required(areaParent, "areaParent");
  const std::vector<engine::SceneObject*> sources = Required(areaBase, "areaBase").Owner().Children();
  std::vector<engine::SceneObject*> copies;
  try {
    for (auto* source : sources) copies.push_back(&assets::Duplicate(*source));
  } catch (...) {
    for (auto* copy : copies) copy->DestroyImmediate();
    throw;
  }
  clearChild(parent);
  for (auto* copy : copies) {
    const Vector3 p = copy->GetTransform().Position();
    copy->GetTransform().SetPosition({p.x, p.y, 0});
    copy->SetParent(&parent.Owner(), true);
  }
}

void AreaMap::Area2Point() {
  engine::Transform& areas = Required(areaParent, "areaParent");
  engine::Transform& spheres = Required(pointParent, "pointParent");
  // The old points must be dropped before new corners are added: AddPoint reads the position of
  // every point it checks, and would throw on one whose object clearChild has destroyed.
  groups.clear();
  points.clear();
  lines.clear();
  id = 0;
  clearChild(spheres);
  for (auto* child : areas.Owner().Children()) {
    const auto& transform = child->GetTransform();
    float px = transform.Position().x, py = transform.Position().y;
    const float sx = transform.LocalScale().x, sy = transform.LocalScale().y;
    AreaGroup& group = groups.emplace_back(AreaGroup{child->Name(), {}});
    if (const auto* box = child->GetComponent<physics2d::BoxCollider2D>()) {
      px += box->offset.x;
      py += box->offset.y;
      // Half extents: a size of 4 by 2 at scale 1 gives 2 and 1, so a box centred on (10, 5) gets
      // the corners (12, 6), (12, 4), (8, 4) and (8, 6), in that order.
      const float hx = sx * box->size.x * 0.5f, hy = sy * box->size.y * 0.5f;
      auto p1 = AddPoint({px + hx, py + hy}), p2 = AddPoint({px + hx, py - hy}),
           p3 = AddPoint({px - hx, py - hy}), p4 = AddPoint({px - hx, py + hy});
      AddLine(p1, p2);
      AddLine(p2, p3);
      AddLine(p3, p4);
      AddLine(p4, p1);
      group.points = {p1, p2, p3, p4};
      // Merged corners are the same AreaPoint, so counting distinct addresses shows how many
      // survived. The group still lists four entries.
      const size_t distinct = std::set<AreaPoint*>{p1.get(), p2.get(), p3.get(), p4.get()}.size();
      if (distinct < 4)
        engine::EngineLog::Warning("AreaMap: the box of '" + child->Name() + "' is too small for combineDisLimit " +
                                   FloatText(combineDisLimit) + ": its 4 corners became " +
                                   std::to_string(distinct) + " points");
    }
    // Not an alternative to the box: a child with both colliders gets the corners of both in one
    // group, and a child with neither keeps an empty group.
    if (const auto* polygon = child->GetComponent<physics2d::PolygonCollider2D>()) {
      px += polygon->offset.x;
      py += polygon->offset.y;
      std::shared_ptr<AreaPoint> previous, first;
      const size_t n = polygon->points.size();
      for (size_t i = 0; i < n; ++i) {
        const Vector2 v = polygon->points[i];
        auto p = AddPoint({px + sx * v.x, py + sy * v.y});
        if (previous) AddLine(previous, p);
        if (i == 0) first = p;
        if (i == n - 1) AddLine(p, first);
        group.points.push_back(p);
        previous = p;
      }
    }
  }
}

// Every corner is read before the working areas go, so a point whose object is gone loses nothing.
void AreaMap::point2Area() {
  engine::Transform& parent = Required(areaParent, "areaParent");
  std::vector<std::vector<Vector2>> outlines;
  for (const AreaGroup& group : groups) {
    auto& corners = outlines.emplace_back();
    for (const auto& point : group.points) corners.push_back({point->pos().x, point->pos().y});
  }
  clearChild(parent);
  for (size_t g = 0; g < groups.size(); ++g) {
    auto& area = engine::SceneObject::Create(groups[g].name);
    area.SetParent(&parent.Owner(), false);
    auto& collider = area.AddComponent<physics2d::PolygonCollider2D>();
    std::vector<Vector2>& corners = outlines[g];
    Vector2 sum;
    // A point listed twice in the group counts twice in this average.
    for (Vector2 corner : corners) sum = sum + corner;
    // An empty group has no corners to average: its area stays at the origin.
    const Vector2 centre = corners.empty() ? Vector2{} : sum * (1.0f / static_cast<float>(corners.size()));
    area.GetTransform().SetPosition({centre.x, centre.y, 0});
    // Collider points are relative to the area: with the centre at (10, 5), the corner (12, 6) is
    // stored as (2, 1).
    for (auto& corner : corners) corner = corner - centre;
    if (!corners.empty()) {
      try {
        // Called only for the exception it throws on an outline it refuses; the pieces are
        // discarded. A refused outline is still assigned below, so the author gets the warning and
        // keeps the shape.
        physics2d::ConvexPieces(corners, kPieceCorners);
      } catch (const std::invalid_argument& e) {
        engine::EngineLog::Warning("AreaMap: the area '" + groups[g].name + "' " + e.what());
      }
    }
    collider.points = std::move(corners);
  }
}

// Throws, through AreaPoint::pos, when the object of a line's end point is gone; with showLine off
// no point is read.
std::vector<std::pair<Vector3, Vector3>> AreaMap::GizmoLines() const {
  std::vector<std::pair<Vector3, Vector3>> drawn;
  if (!showLine) return drawn;
  for (const AreaLine& line : lines) {
    const Vector2 a = line.StartPos(), b = line.EndPos();
    drawn.push_back({{a.x, a.y, 0}, {b.x, b.y, 0}});
  }
  return drawn;
}

}  // namespace keelson::world
