#pragma once
// An authoring aid for sailing areas: the area shapes (objects with a BoxCollider2D or a
// PolygonCollider2D) become a network of corner points and outline lines, corners of neighbouring
// areas closer than combineDisLimit merged into one shared point; each point is an object under
// pointParent, so moving it moves that corner in every area that shares it; the network then becomes
// area shapes again. Run by the author (editor mode, `keelson author`), never by the game. Main thread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace keelson::world {

struct AreaPoint {
  int32_t id = 0;
  engine::Handle<engine::Transform> tf;
  // The point object's world position; throws std::runtime_error when the object is gone.
  engine::Vector3 pos() const;
};

struct AreaLine {
  std::shared_ptr<AreaPoint> start, end;
  engine::Vector2 StartPos() const;
  engine::Vector2 EndPos() const;
};

struct AreaGroup {
  std::string name;
  std::vector<std::shared_ptr<AreaPoint>> points;  // outline order; a shared point is in every group using it
};

class AreaMap : public engine::Component {
 public:
  engine::Handle<engine::Transform> areaBase;
  engine::Handle<engine::Transform> areaParent;
  engine::Handle<engine::Transform> pointParent;
  float combineDisLimit = 0.3f;
  bool showLine = true;
  bool showArea = false;
  int32_t id = 0;
  std::vector<AreaGroup> groups;
  std::vector<std::shared_ptr<AreaPoint>> points;
  std::vector<AreaLine> lines;

  static constexpr auto kFields = engine::Fields(
      engine::Field("areaBase", &AreaMap::areaBase, "Parent of the source areas CopyArea copies"),
      engine::Field("areaParent", &AreaMap::areaParent, "Parent of the working areas"),
      engine::Field("pointParent", &AreaMap::pointParent, "Parent of the point objects"),
      engine::Field("combineDisLimit", &AreaMap::combineDisLimit,
                    "Corners closer than this in x and y become one point"),
      engine::Field("showLine", &AreaMap::showLine, "Draws the outline lines as gizmos"),
      engine::Field("showArea", &AreaMap::showArea, "Kept for the editor; nothing draws by it"),
      engine::Field("id", &AreaMap::id, "Number of the last point made"));

  // Copies the children of areaBase, with all their components, as the working areas (z flattened).
  void CopyArea();
  // Builds the point network from the working areas, afresh.
  void Area2Point();
  // Rebuilds the working areas from the point network, as polygon colliders around each group's
  // average corner. An outline the polygon collider would refuse is reported, by its area's name.
  void point2Area();
  // The outline lines, from and to (x, y, 0); none unless showLine.
  std::vector<std::pair<engine::Vector3, engine::Vector3>> GizmoLines() const;

  std::shared_ptr<AreaPoint> AddPoint(engine::Vector2 pos);
  AreaLine& AddLine(std::shared_ptr<AreaPoint> start, std::shared_ptr<AreaPoint> end);
  // Destroys every child of tf now.
  static void clearChild(engine::Transform& tf);

 private:
  // Throws std::logic_error naming the field when it is not set.
  engine::Transform& Required(const engine::Handle<engine::Transform>& field, const char* name) const;
};

}  // namespace keelson::world
