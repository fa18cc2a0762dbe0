/*
 * Keeps a navigation mesh per scene and answers path queries from them. A scene load gathers the
 * object tree into polygons, bakes them and stores the result under the scene's address; an unload
 * drops it. Queries only read the stored meshes, so a moved or edited area or obstacle has no
 * effect until the scene is baked again.
 */
#include "platform/navigation/navigation.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/engine_log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/navigation/obstacles.h"
#include "platform/navigation/walkable_area.h"

namespace keelson::navigation {
namespace {

Navigation* g_active = nullptr;

// An inactive object's children are inactive too.
void Gather(engine::SceneObject& object, NavBakeInput& input, bool& settingsSeen) {
  if (!object.ActiveSelf()) return;
  for (const auto& c : object.Components()) {
    if (!c->Enabled()) continue;
    if (const auto* area = dynamic_cast<const WalkableArea*>(c.get())) {
      const engine::Transform& t = object.GetTransform();
      const engine::Vector3 at = t.Position(), scale = t.LossyScale();
      const engine::Quaternion turn = t.Rotation();
      NavPolygon polygon{object.Name(), {}, area->areaType};
      for (engine::Vector2 p : area->points) {
        // Scale first, then rotate, then move: with scale (2, 1), a quarter turn anticlockwise and
        // position (5, 0), the point (1, 0) lands at (5, 2). The world z is dropped.
        const engine::Vector3 w = turn.Rotate({p.x * scale.x, p.y * scale.y, 0});
        polygon.points.push_back({at.x + w.x, at.y + w.y});
      }
      input.walkable.push_back(std::move(polygon));
      NavBakeSettings& s = input.settings;
      // The first area replaces the default settings instead of competing with them: a lone area
      // of cell size 0.5 gives 0.5, not the smaller default 0.25.
      s.cellSize = settingsSeen ? std::fmin(s.cellSize, area->cellSize) : area->cellSize;
      s.agentRadius = settingsSeen ? std::fmax(s.agentRadius, area->agentRadius) : area->agentRadius;
      settingsSeen = true;
    }
  }
  AddObstacles(object, input.obstacles);
  for (engine::SceneObject* child : object.Children()) Gather(*child, input, settingsSeen);
}

}  // namespace

Navigation::Navigation() { g_active = this; }

Navigation::~Navigation() {
  // A newer system may have taken the slot; destroying the older one must not clear it.
  if (g_active == this) g_active = nullptr;
}

Navigation& Navigation::AddTo(engine::Engine& engine) {
  return engine.AddSystem(std::make_unique<Navigation>(), engine::Phase::Frame);
}

Navigation* Navigation::Active() { return g_active; }

void Navigation::OnSceneLoaded(const engine::SceneChange& change) { Bake(change.scene); }

void Navigation::OnSceneUnloaded(const engine::SceneChange& change) { meshes_.erase(&change.scene); }

NavBakeInput Navigation::InputOf(engine::Scene& scene) {
  NavBakeInput input;
  bool settingsSeen = false;
  for (engine::SceneObject* root : scene.Roots()) Gather(*root, input, settingsSeen);
  return input;
}

std::vector<std::string> Navigation::Bake(engine::Scene& scene) {
  std::vector<std::string> problems;
  const NavBakeInput input = InputOf(scene);
  if (input.walkable.empty()) {
    // A mesh from an earlier bake must go, or queries would still find paths over areas that are
    // gone.
    meshes_.erase(&scene);
    return problems;
  }
  // May store null, which MeshOf reports the same way as no entry.
  meshes_[&scene] = NavMesh::Bake(input, problems);
  for (std::string& problem : problems) {
    problem = "Navigation of scene '" + scene.Name() + "': " + problem;
    engine::EngineLog::Error(problem);
  }
  return problems;
}

std::vector<std::string> Navigation::Bake() {
  std::vector<std::string> problems;
  for (engine::Scene* scene : engine::SceneManager::Loaded()) {
    auto more = Bake(*scene);
    problems.insert(problems.end(), more.begin(), more.end());
  }
  return problems;
}

const NavMesh* Navigation::MeshOf(const engine::Scene& scene) const {
  auto it = meshes_.find(&scene);
  return it == meshes_.end() ? nullptr : it->second.get();
}

void Navigation::FindPath(engine::Vector3 start, engine::Vector3 end, int32_t areaMask, NavPath& path) const {
  path.corners.clear();
  path.status = NavPathStatus::Invalid;
  // The first mesh to answer true ends the search, even if the path it left is partial or invalid.
  for (engine::Scene* scene : engine::SceneManager::Loaded())
    if (const NavMesh* mesh = MeshOf(*scene); mesh && mesh->FindPath(start, end, areaMask, path)) return;
}

}  // namespace keelson::navigation
