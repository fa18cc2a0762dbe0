/*
 * Bakes polygons into a navigation mesh with Recast and answers path queries on it with Detour.
 * Bake rasterizes the walkable polygons into a grid, cuts the obstacles out, shrinks the rest by
 * the agent's radius and turns it into polygons that Detour loads. FindPath snaps both ends to
 * that mesh, searches a chain of polygons and draws the corners through it. Points pass through
 * SwapWorldAndRecast on the way in and again on the way out. FindPath is const but writes to the
 * shared query and scratch arrays, so searches on one mesh must run one at a time.
 */
#include "platform/navigation/nav_mesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/navigation/nav_space.h"
#include "platform/physics2d/polygon.h"

namespace keelson::navigation {
namespace {

using engine::Vector2;
using engine::Vector3;

// Detour's own limit for a polygon, so it cannot be raised here alone.
constexpr int kMaxVertsPerPoly = 6;
// The most a Detour query accepts, as its node indices have 16 bits.
constexpr int kQueryNodes = 65535;
// Sizes both scratch arrays and is passed to Detour as their capacity, so the two uses must agree.
constexpr int kMaxPathPolys = 4096;
constexpr float kHeightReach = 1000;  // the world's z never keeps a point off the flat mesh

// Recast's pieces, freed however the bake ends.
struct RecastParts {
  rcHeightfield* solid = rcAllocHeightfield();
  rcCompactHeightfield* compact = rcAllocCompactHeightfield();
  rcContourSet* contours = rcAllocContourSet();
  rcPolyMesh* polys = rcAllocPolyMesh();
  rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// A polygon's convex pieces, or its problem.
bool Pieces(const NavPolygon& polygon, const char* kind, std::vector<std::vector<Vector2>>& pieces,
            std::vector<std::string>& problems) {
  // When the cutting throws, `pieces` still holds the previous polygon's result, so a caller must
  // skip the polygon on false.
  try {
    pieces = physics2d::ConvexPieces(polygon.points, std::numeric_limits<size_t>::max());
    return true;
  } catch (const std::invalid_argument& e) {
    problems.push_back(std::string(kind) + " '" + polygon.owner + "': its polygon " + e.what() + "; it is left out");
    return false;
  }
}

}  // namespace

NavMesh::~NavMesh() {
  // The query points into the mesh, so it goes first. Either may be null when a bake stopped
  // halfway.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::Bake(const NavBakeInput& input, std::vector<std::string>& problems) {
  const NavBakeSettings& s = input.settings;
  // Phrased as "not in range" so that NaN, which fails every comparison, is refused too.
  if (!(s.cellSize > 0.001f && s.cellSize < 1e4f) || !(s.agentRadius >= 0 && s.agentRadius < 1e4f)) {
    problems.push_back("navigation: a cell size above 0.001 and an agent radius of 0 or more are needed, not " +
                       std::to_string(s.cellSize) + " and " + std::to_string(s.agentRadius));
    return nullptr;
  }
  const float cs = s.cellSize, ch = s.cellSize;
  // Walkable triangles lie one cell below 0, so the top of their cells, the mesh, is at height 0.
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  std::vector<std::vector<Vector2>> pieces;
  for (const NavPolygon& polygon : input.walkable) {
    if (polygon.areaType < 0 || polygon.areaType >= kAreaTypes) {
      problems.push_back("walkable area '" + polygon.owner + "': area type " + std::to_string(polygon.areaType) +
                         " is not one of 0 to " + std::to_string(kAreaTypes - 1) + "; it is left out");
      continue;
    }
    if (!Pieces(polygon, "walkable area", pieces, problems)) continue;
    for (const auto& piece : pieces) {
      const int first = int(verts.size() / 3);
      for (Vector2 p : piece) {
        const Vector3 r = SwapWorldAndRecast({p.x, p.y, -ch});
        verts.insert(verts.end(), {r.x, r.y, r.z});
      }
      for (size_t i = 1; i + 1 < piece.size(); ++i) {
        // A fan from the first corner, right only because the piece is convex: five points give
        // (0,1,2), (0,2,3) and (0,3,4), each offset by `first`.
        tris.insert(tris.end(), {first, first + int(i), first + int(i) + 1});
        // One more than the type, because Recast's area 0 means not walkable.
        areas.push_back(static_cast<unsigned char>(polygon.areaType + 1));
      }
    }
  }
  // Having nothing to walk on is no problem in itself: the answer is null, and no message is added
  // here.
  if (tris.empty()) return nullptr;

  float bmin[3], bmax[3];
  rcCalcBounds(verts.data(), int(verts.size() / 3), bmin, bmax);
  // Rounded up so the agent never gets less room than asked: a radius of 0.5 with cells of 0.2
  // takes 3 cells.
  const int radius = int(std::ceil(s.agentRadius / cs));
  int width = 0, height = 0;
  rcCalcGridSize(bmin, bmax, cs, &width, &height);
  // Multiplied in 64 bits, since 100000 x 100000 cells would overflow an int, and checked before
  // the grid is allocated.
  if (int64_t(width) * height > kMaxCells) {
    problems.push_back("navigation: the walkable areas span " + std::to_string(width) + " x " +
                       std::to_string(height) + " cells, more than " + std::to_string(kMaxCells) +
                       "; a larger cell size makes fewer");
    return nullptr;
  }
  // The triangles all lie at one height, so their bounds have no thickness; the grid is given four
  // cells upwards from there.
  bmax[1] = bmin[1] + 4 * ch;

  rcContext context(false);
  RecastParts parts;
  auto fail = [&](const char* step) {
    problems.push_back(std::string("navigation: Recast could not ") + step);
    return nullptr;
  };
  if (!rcCreateHeightfield(&context, *parts.solid, width, height, bmin, bmax, cs, ch)) return fail("make its cells");
  // Takes one area id per triangle. Where walkable polygons overlap, Recast keeps the larger id,
  // so the higher area type wins.
  if (!rcRasterizeTriangles(&context, verts.data(), int(verts.size() / 3), tris.data(), areas.data(),
                            int(areas.size()), *parts.solid, 0))
    return fail("rasterize the walkable areas");
  if (!rcBuildCompactHeightfield(&context, 2, 0, *parts.solid, *parts.compact)) return fail("compact its cells");
  // Obstacles are cut out after the cells are compacted, which the marking works on, and before
  // the erosion, so that the agent's radius is kept from their edges too.
  for (const NavPolygon& obstacle : input.obstacles) {
    if (!Pieces(obstacle, "obstacle", pieces, problems)) continue;
    for (const auto& piece : pieces) {
      std::vector<float> outline;
      for (Vector2 p : piece) {
        const Vector3 r = SwapWorldAndRecast({p.x, p.y, 0});
        outline.insert(outline.end(), {r.x, r.y, r.z});
      }
      rcMarkConvexPolyArea(&context, outline.data(), int(piece.size()), -kHeightReach, kHeightReach, RC_NULL_AREA,
                           *parts.compact);
    }
  }
  if (radius > 0 && !rcErodeWalkableArea(&context, radius, *parts.compact)) return fail("keep the agent's radius");
  // The region step reads these distances, so it has to come second.
  if (!rcBuildDistanceField(&context, *parts.compact)) return fail("measure its regions");
  // A minimum region size of 0 keeps even tiny islands of walkable ground.
  if (!rcBuildRegions(&context, *parts.compact, 0, 0, 20)) return fail("find its regions");
  // Outlines may stray 1.3 cells from the true edge; the 0 leaves long edges unsplit.
  if (!rcBuildContours(&context, *parts.compact, 1.3f, 0, *parts.contours)) return fail("trace its outlines");
  if (!rcBuildPolyMesh(&context, *parts.contours, kMaxVertsPerPoly, *parts.polys))
    return fail("make its polygons (too many corners for one mesh?)");
  if (!rcBuildPolyMeshDetail(&context, *parts.polys, *parts.compact, 6 * cs, ch, *parts.detail))
    return fail("make its detail");
  // The erosion can use up narrow areas entirely, which also gives null without a message.
  if (parts.polys->npolys == 0) return nullptr;

  // Recast's area ids are 1 + the area type; Detour's flags one bit per type, which a query's mask picks.
  for (int i = 0; i < parts.polys->npolys; ++i) {
    const unsigned char area = parts.polys->areas[i];
    // Type 2 has area 3 and so flag 1 << 2 = 4. A polygon with flag 0 would match no query.
    parts.polys->flags[i] = area >= 1 && area <= kAreaTypes ? static_cast<unsigned short>(1u << (area - 1)) : 0;
  }
  dtNavMeshCreateParams params{};
  params.verts = parts.polys->verts;
  params.vertCount = parts.polys->nverts;
  params.polys = parts.polys->polys;
  params.polyAreas = parts.polys->areas;
  params.polyFlags = parts.polys->flags;
  params.polyCount = parts.polys->npolys;
  params.nvp = parts.polys->nvp;
  params.detailMeshes = parts.detail->meshes;
  params.detailVerts = parts.detail->verts;
  params.detailVertsCount = parts.detail->nverts;
  params.detailTris = parts.detail->tris;
  params.detailTriCount = parts.detail->ntris;
  // Detour takes world units here, where the compacting step above took the same height as 2
  // cells.
  params.walkableHeight = 2 * ch;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = 0;
  rcVcopy(params.bmin, parts.polys->bmin);
  rcVcopy(params.bmax, parts.polys->bmax);
  params.cs = cs;
  params.ch = ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return fail("hand its polygons to Detour");

  std::unique_ptr<NavMesh> mesh(new NavMesh);
  mesh->mesh_ = dtAllocNavMesh();
  mesh->query_ = dtAllocNavMeshQuery();
  // With DT_TILE_FREE_DATA the mesh owns `data` once init succeeds. Init is tested last, so on any
  // failure in this condition the data is still ours to free.
  if (!mesh->mesh_ || !mesh->query_ || dtStatusFailed(mesh->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return fail("load its mesh into Detour");
  }
  if (dtStatusFailed(mesh->query_->init(mesh->mesh_, kQueryNodes))) return fail("make a path query");
  // The mesh edge lies about a radius inside the drawn area, so a point in that strip must still
  // find it; two cells cover the rounding. A radius of 0.5 with cells of 0.2 reaches 0.9.
  mesh->reach_ = s.agentRadius + 2 * cs;
  mesh->polys_.resize(kMaxPathPolys);
  mesh->straight_.resize(kMaxPathPolys * 3);
  return mesh;
}

int NavMesh::PolygonCount() const {
  // The whole mesh is one tile, number 0. The cast picks Detour's public const getTile, as the
  // other overload is private.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
  return tile && tile->header ? tile->header->polyCount : 0;
}

bool NavMesh::FindPath(Vector3 start, Vector3 end, int32_t areaMask, NavPath& path) const {
  // Cleared first, so that each early return leaves an empty, Invalid path. The result is false
  // only when the start finds no polygon; later failures answer true, and the caller has to read
  // the status.
  path.corners.clear();
  path.status = NavPathStatus::Invalid;
  dtQueryFilter filter;
  // Keeps the low 16 bits, one per area type: -1 allows all of them, 1 only type 0.
  filter.setIncludeFlags(static_cast<unsigned short>(uint32_t(areaMask) & 0xffffu));
  filter.setExcludeFlags(0);
  const Vector3 from = SwapWorldAndRecast(start), to = SwapWorldAndRecast(end);
  const float extents[3] = {reach_, kHeightReach, reach_};
  dtPolyRef startRef = 0, endRef = 0;
  float nearest[3];
  // Only the polygon is used, not the nearest point: findStraightPath itself moves the start onto
  // the first polygon, so the first corner can differ from `start`.
  if (dtStatusFailed(query_->findNearestPoly(&from.x, extents, &filter, &startRef, nearest)) || !startRef)
    return false;
  if (dtStatusFailed(query_->findNearestPoly(&to.x, extents, &filter, &endRef, nearest)) || !endRef) return true;
  dtPolyRef* polys = polys_.data();
  int count = 0;
  const dtStatus found = query_->findPath(startRef, endRef, &from.x, &to.x, &filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(found) || count == 0) return true;
  float last[3] = {to.x, to.y, to.z};
  // A chain cut short at kMaxPathPolys also ends on another polygon than the goal's, so it counts
  // as partial.
  const bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || polys[count - 1] != endRef;
  // The path then ends at the point of the last polygon nearest the goal, as the goal itself lies
  // outside the chain.
  if (partial && dtStatusFailed(query_->closestPointOnPoly(polys[count - 1], &to.x, last, nullptr))) return true;
  int corners = 0;
  if (dtStatusFailed(query_->findStraightPath(&from.x, last, polys, count, straight_.data(), nullptr, nullptr,
                                              &corners, kMaxPathPolys)))
    return true;
  path.corners.reserve(size_t(corners));
  for (int i = 0; i < corners; ++i) {
    const float* p = &straight_[size_t(i) * 3];
    path.corners.push_back(SwapWorldAndRecast({p[0], p[1], p[2]}));
  }
  // Set last, once the corners are in place, so a failed step never leaves a path marked usable.
  path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return true;
}

}  // namespace keelson::navigation
