#pragma once
// A navigation mesh baked with Recast from walkable polygons and obstacle polygons of the world's x–y
// plane, and path queries over it with Detour. Baking: the walkable polygons are rasterized into
// cells of `cellSize`, the obstacles' cells taken out, the walkable cells shrunk by `agentRadius`,
// and the rest turned into convex polygons of Detour's mesh. Each walkable polygon has an area type
// (0 to 15); a query walks the polygons whose type is in its mask (-1: all). Main thread only: a
// query uses the mesh's one Detour query object.
#include <recastnavigation/DetourNavMesh.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/navigation/nav_path.h"

class dtNavMeshQuery;

namespace keelson::navigation {

struct NavPolygon {
  std::string owner;  // named in problems: the walkable area or obstacle it came from
  std::vector<engine::Vector2> points;  // world x–y
  int32_t areaType = 0;
};

struct NavBakeSettings {
  float cellSize = 0.25f;
  float agentRadius = 0;
};

struct NavBakeInput {
  std::vector<NavPolygon> walkable;
  std::vector<NavPolygon> obstacles;
  NavBakeSettings settings;
};

class NavMesh {
 public:
  static constexpr int64_t kMaxCells = int64_t(4096) * 4096;
  static constexpr int32_t kAreaTypes = 16;

  // The mesh of what `input` describes, or null when nothing is walkable. A polygon that cannot be
  // used (too few points, crossing itself, not finite, an area type out of range) is left out and
  // named in `problems`; so is the whole bake when its cells would be too many.
  static std::unique_ptr<NavMesh> Bake(const NavBakeInput& input, std::vector<std::string>& problems);
  ~NavMesh();

  // The path from `start` to `end` over the polygons whose area type is in `areaMask`. Invalid with no
  // corners when either point is farther from the mesh than a few cells (and the agent's radius);
  // false when that is the start, so another mesh may be asked.
  bool FindPath(engine::Vector3 start, engine::Vector3 end, int32_t areaMask, NavPath& path) const;
  int PolygonCount() const;
  const dtNavMesh& Detour() const { return *mesh_; }

 private:
  NavMesh() = default;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  float reach_ = 1;  // half the search box's side, in x–y
  mutable std::vector<dtPolyRef> polys_;  // scratch of one query
  mutable std::vector<float> straight_;
};

}  // namespace keelson::navigation
