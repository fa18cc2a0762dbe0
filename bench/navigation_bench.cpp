// Paths and bakes on a harbour of 200 × 200 cells (100 × 100 units at 0.5) with 50 islands, through
// the engine and through plain Recast and Detour; and a large tile layer scrolling.
#include <benchmark/benchmark.h>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/jsrt/binding.h"
#include "platform/jsrt/engine_bindings.h"
#include "platform/jsrt/environment.h"
#include "platform/navigation/bindings.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/walkable_area.h"
#include "platform/physics2d/components.h"
#include "platform/render/graphics.h"
#include "platform/render/no_driver_gl.h"
#include "platform/tilemap/tile_layer.h"
#include "world/bindings.h"
#include "world/nav/nav_manager.h"

namespace {

using namespace keelson;
using engine::Vector2;
using engine::Vector3;

// Both bakes and all query points derive from these two values, so changing either one moves the
// engine and the plain Recast results together.
constexpr float kSide = 100, kCell = 0.5f;
constexpr int kIslands = 50, kQueries = 256;

struct Island {
  Vector2 at;
  float radius;
};

// The fixed seed makes repeated calls in one build return the same islands, so the scene and the
// plain Recast bake get identical obstacles. Centres lie within 8 to 92 and radii stay at or below
// 3.5, which keeps the outlines at least 4.5 units from the harbour's edge.
std::vector<Island> Islands() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(8, kSide - 8), size(1, 3.5f);
  std::vector<Island> islands;
  for (int i = 0; i < kIslands; ++i) islands.push_back({{place(random), place(random)}, size(random)});
  return islands;
}

// An island's outline: an octagon around its centre, in its object's space.
std::vector<Vector2> Octagon(float radius) {
  // Corners run counter-clockwise from (radius, 0) in steps of 45 degrees; radius 2 gives (2, 0),
  // then about (1.41, 1.41).
  std::vector<Vector2> points;
  for (int i = 0; i < 8; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * float(i) / 8;
    points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return points;
}

// The harbour as a scene: the water, and the islands as still polygon colliders.
struct Harbour {
  // Members initialise in declaration order, so the engine has to stay above the navigation
  // reference that is obtained from it.
  std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
  navigation::Navigation& navigation = navigation::Navigation::AddTo(*engine);
  engine::Scene* scene = nullptr;
  std::vector<std::pair<Vector3, Vector3>> queries;

  // Loads the scene first, then fills the query list by asking the navigation itself, so the path
  // benchmarks start with a scene that has already answered queries.
  Harbour() {
    scene = &engine::SceneManager::Load("harbour", engine::SceneLoadMode::Single, [](engine::Scene&) {
      auto& water = engine::SceneObject::Create("water");
      auto& area = water.AddComponent<navigation::WalkableArea>();
      area.points = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
      area.cellSize = kCell;
      area.agentRadius = 0.5f;
      for (const Island& island : Islands()) {
        auto& object = engine::SceneObject::Create("island");
        object.GetTransform().SetPosition({island.at.x, island.at.y, 0});
        object.AddComponent<physics2d::PolygonCollider2D>().points = Octagon(island.radius);
      }
    });
    std::mt19937 random(3);
    std::uniform_real_distribution<float> anywhere(1, kSide - 1);
    // A pair is kept only if its path is Complete, so the benchmarks measure whole routes and not
    // early failures. The loop runs until 256 pairs are accepted, however many are rejected, and
    // the fixed seed keeps the draw repeatable.
    while (queries.size() < kQueries) {
      const Vector3 a{anywhere(random), anywhere(random), 0}, b{anywhere(random), anywhere(random), 0};
      navigation::NavPath path;
      navigation.FindPath(a, b, -1, path);
      if (path.status == navigation::NavPathStatus::Complete) queries.push_back({a, b});
    }
  }
};

// One iteration is the whole batch of 256 queries: the reported time is per batch, while items per
// second and corners_per_path are per path.
void PathsThroughNavManager(benchmark::State& state) {
  Harbour harbour;
  size_t corners = 0;
  for (auto _ : state)
    for (const auto& [a, b] : harbour.queries) {
      auto path = NavManager::GetPath(a, b);
      corners += path->corners.size();
      benchmark::DoNotOptimize(path);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
  state.counters["corners_per_path"] = double(corners) / double(state.iterations() * kQueries);
}
BENCHMARK(PathsThroughNavManager)->Unit(benchmark::kMicrosecond);

namespace kjs = keelson::js;  // SpiderMonkey has a js namespace of its own

// The benchmark script is evaluated from a string and imports nothing, so this loader reports that
// no file exists.
class NoModules final : public kjs::Loader {
 public:
  bool FileExists(const std::string&) override { return false; }
  std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

// The script's loop over the queries, handed to native so each iteration is one call into script.
struct ScriptQueries {
  // The slot is a function-local static that lives until the process ends, so whoever sets a
  // script callback must also empty it before that script's environment goes away.
  static void Set(std::function<double()> run) { Run() = std::move(run); }
  static std::function<double()>& Run() {
    static std::function<double()> run;
    return run;
  }
};

// The environment calls this through its options. The dotted name "Bench.Queries" is what the
// script reaches as native.Bench.Queries.
void RegisterScriptTypes(kjs::TypeRegistry& registry) {
  kjs::RegisterEngineTypes(registry);
  navigation::RegisterNavigationTypes(registry);
  world::RegisterWorldTypes(registry);
  kjs::AddType<ScriptQueries>(registry, "Bench.Queries",
                             [](kjs::ClassBuilder<ScriptQueries>& c) { c.method<&ScriptQueries::Set>("Set", {"run"}); });
}

// The same queries from script: each path asked for and its corners read, as a game reads them.
void PathsFromScript(benchmark::State& state) {
  std::unique_ptr<kjs::Environment> env;  // outlives the engine, as the host's does
  Harbour harbour;
  kjs::EnvironmentOptions options;
  options.loader = std::make_shared<NoModules>();
  options.registerTypes = &RegisterScriptTypes;
  // Only the pointer is declared ahead of the harbour; the environment itself is created here,
  // once the engine exists.
  env = std::make_unique<kjs::Environment>(std::move(options));
  // The points are written into the script as literals and become Vector3 objects once, during
  // Evaluate, so the timed loop does not pay for building them. std::to_string keeps six decimals,
  // so a coordinate can differ from the native one by a tiny rounding.
  std::string queries = "const { Vector3 } = native.Engine;\nconst queries = [\n";
  for (const auto& [a, b] : harbour.queries)
    queries += "[new Vector3(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", 0), new Vector3(" +
               std::to_string(b.x) + ", " + std::to_string(b.y) + ", 0)],\n";
  env->Evaluate(queries + R"(];
    native.Bench.Queries.Set(() => {
      let corners = 0;
      for (const [a, b] of queries) corners += native.NavManager.GetPath(a, b).corners.length;
      return corners;
    });
  )",
                "bench");
  // Evaluate must have run by now, because the script's call to Set is what fills this slot;
  // calling an empty std::function would throw.
  auto& run = ScriptQueries::Run();
  double corners = 0;
  for (auto _ : state) corners += run();
  // Drops the script function while its environment is still alive; the static slot would
  // otherwise hold it past the end of this benchmark.
  run = nullptr;
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
  state.counters["corners_per_path"] = corners / double(state.iterations() * kQueries);
}
BENCHMARK(PathsFromScript)->Unit(benchmark::kMicrosecond);

// The same queries on the same mesh, as a plain Detour user writes them.
void PathsThroughPlainDetour(benchmark::State& state) {
  // Searches the very mesh the engine baked, so the difference from the other path benchmarks lies
  // in the calls around Detour and not in the polygons.
  Harbour harbour;
  const dtNavMesh& mesh = harbour.navigation.MeshOf(*harbour.scene)->Detour();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The second argument is the size of the search node pool. A pool that runs out makes Detour
  // return a partial path.
  query->init(&mesh, 65535);
  dtQueryFilter filter;
  // Half-sizes of the search box: 1.5 units sideways, so a point on the eroded rim still finds a
  // polygon, and 1000 vertically, so height does not matter.
  const float extents[3] = {0.5f + 2 * kCell, 1000, 0.5f + 2 * kCell};
  std::vector<dtPolyRef> polys(4096);
  std::vector<float> straight(4096 * 3);
  size_t corners = 0;
  for (auto _ : state)
    for (const auto& [a, b] : harbour.queries) {
      // Detour's up axis is y while the harbour lies in x and y, so the last two coordinates swap:
      // (10, 20, 0) becomes {10, 0, 20}. The copy into out swaps them back.
      const float from[3] = {a.x, a.z, a.y}, to[3] = {b.x, b.z, b.y};
      dtPolyRef startRef = 0, endRef = 0;
      float nearest[3];
      query->findNearestPoly(from, extents, &filter, &startRef, nearest);
      query->findNearestPoly(to, extents, &filter, &endRef, nearest);
      // Both counts start at zero, so a failed search adds no corners.
      int count = 0, n = 0;
      query->findPath(startRef, endRef, from, to, &filter, polys.data(), &count, 4096);
      // The raw end points are enough here, because findStraightPath clamps them to the first and
      // last polygons of the corridor.
      query->findStraightPath(from, to, polys.data(), count, straight.data(), nullptr, nullptr, &n, 4096);
      std::vector<Vector3> out;
      for (int i = 0; i < n; ++i) out.push_back({straight[i * 3], straight[i * 3 + 2], straight[i * 3 + 1]});
      corners += out.size();
      benchmark::DoNotOptimize(out);
    }
  dtFreeNavMeshQuery(query);
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
  state.counters["corners_per_path"] = double(corners) / double(state.iterations() * kQueries);
}
BENCHMARK(PathsThroughPlainDetour)->Unit(benchmark::kMicrosecond);

// Each iteration bakes the whole scene again; the polygon count is read afterwards from the mesh
// the scene then holds.
void BakeThroughTheScene(benchmark::State& state) {
  Harbour harbour;
  for (auto _ : state) benchmark::DoNotOptimize(harbour.navigation.Bake(*harbour.scene));
  state.counters["polygons"] = harbour.navigation.MeshOf(*harbour.scene)->PolygonCount();
}
BENCHMARK(BakeThroughTheScene)->Unit(benchmark::kMillisecond);

// Plain Recast with the same settings: the water's two triangles one cell below 0, the islands'
// octagons marked unwalkable, erosion by the radius, watershed regions, and Detour's mesh data.
void BakeThroughPlainRecast(benchmark::State& state) {
  const std::vector<Island> islands = Islands();
  int polygons = 0;
  for (auto _ : state) {
    // With the floor at -0.5 and the grid starting there, the flat triangles fill the first cell
    // of height, and the top of that cell, the walkable surface, lands at 0.
    const float verts[] = {0, -kCell, 0, kSide, -kCell, 0, kSide, -kCell, kSide, 0, -kCell, kSide};
    const int tris[] = {0, 1, 2, 0, 2, 3};
    // Any area other than RC_NULL_AREA, which is 0, counts as walkable, so no slope test is needed
    // to mark the triangles.
    const unsigned char areas[] = {1, 1};
    float bmin[3], bmax[3];
    rcCalcBounds(verts, 4, bmin, bmax);
    // The bounds of a flat floor have no height, so the top is raised by four cells, from -0.5 to
    // 1.5.
    bmax[1] = bmin[1] + 4 * kCell;
    int w = 0, h = 0;
    rcCalcGridSize(bmin, bmax, kCell, &w, &h);
    rcContext context(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    rcCreateHeightfield(&context, *solid, w, h, bmin, bmax, kCell, kCell);
    rcRasterizeTriangles(&context, verts, 4, tris, areas, 2, *solid, 0);
    // Height and climb are counted in cells here: 2 cells are the 1 unit given later as
    // walkableHeight.
    rcBuildCompactHeightfield(&context, 2, 0, *solid, *compact);
    for (const Island& island : islands) {
      std::vector<float> outline;
      // Shifts the outline from the island's own space to the harbour's and puts the plane's y
      // into Recast's z.
      for (Vector2 p : Octagon(island.radius)) outline.insert(outline.end(), {island.at.x + p.x, 0, island.at.y + p.y});
      rcMarkConvexPolyArea(&context, outline.data(), 8, -1000, 1000, RC_NULL_AREA, *compact);
    }
    // One cell is the 0.5 agent radius. Erosion has to follow the island marking, or the paths
    // would get no clearance around the islands.
    rcErodeWalkableArea(&context, 1, *compact);
    // The watershed partition in rcBuildRegions reads this distance field, so the order is fixed.
    rcBuildDistanceField(&context, *compact);
    rcBuildRegions(&context, *compact, 0, 0, 20);
    rcBuildContours(&context, *compact, 1.3f, 0, *contours);
    // Six corners per polygon is also the most Detour accepts when it builds its tile data.
    rcBuildPolyMesh(&context, *contours, 6, *pmesh);
    rcBuildPolyMeshDetail(&context, *pmesh, *compact, 6 * kCell, kCell, *detail);
    // Recast leaves the flags at zero, and the default dtQueryFilter passes only polygons with at
    // least one flag set.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts, params.vertCount = pmesh->nverts, params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas, params.polyFlags = pmesh->flags, params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp, params.detailMeshes = detail->meshes, params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts, params.detailTris = detail->tris, params.detailTriCount = detail->ntris;
    // Detour takes these in world units, unlike the cell counts passed to Recast above.
    params.walkableHeight = 2 * kCell, params.walkableRadius = 0.5f, params.walkableClimb = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = kCell, params.ch = kCell, params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtCreateNavMeshData(&params, &data, &size);
    dtNavMesh* mesh = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh owns the buffer, and dtFreeNavMesh releases it; freeing data
    // here as well would free it twice.
    mesh->init(data, size, DT_TILE_FREE_DATA);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 65535);
    polygons = pmesh->npolys;
    // The query points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(detail);
  }
  state.counters["polygons"] = polygons;
}
BENCHMARK(BakeThroughPlainRecast)->Unit(benchmark::kMillisecond);

// A 256 × 256 layer of 0.5-unit cells of two tinted white tiles (one atlas) under a camera showing 20 × 43 of them, scrolled
// diagonally a little each frame; the whole engine frame over the renderer that draws nothing.
void TileLayerScrolling(benchmark::State& state) {
  render::Graphics graphics(render::NoDriverGl(), 640, 1386);
  auto engine = std::make_unique<engine::Engine>();
  graphics.Install(*engine);
  auto& eye = engine::SceneObject::Create("camera");
  eye.GetTransform().SetPosition({10, 10, -10});
  // Half the view height: 1386 / 128 is about 10.8 units, so the view is about 21.7 units or 43
  // cells tall and, at 640 pixels wide, 10 units or 20 cells across.
  eye.AddComponent<engine::Camera>().orthographicSize = 1386 / 128.0f;
  auto& layer = engine::SceneObject::Create("sea").AddComponent<tilemap::TileLayer>();
  layer.cellSize = {0.5f, 0.5f};
  auto sea = std::make_shared<tilemap::Tile>(), sand = std::make_shared<tilemap::Tile>();
  sea->SetColor({0.2f, 0.4f, 0.8f, 1});
  sand->SetColor({0.9f, 0.8f, 0.5f, 1});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) layer.SetTile(x, y, (x / 8 + y / 8) % 5 == 0 ? sand : sea);
  float at = 10;
  for (auto _ : state) {
    // Runs from 10 to just past 100 in about 1286 frames, then jumps back. At 100 the view's top
    // is near 111, inside the layer's 128 units.
    at = at > 100 ? 10 : at + 0.07f;
    eye.GetTransform().SetPosition({at, at, -10});
    engine->Step(1.0 / 60);
  }
  // Draws and quads describe the last frame only, not an average over the run.
  state.counters["draws_per_frame"] = graphics.Renderer().LastFrame().draws;
  state.counters["quads_per_frame"] = graphics.Renderer().LastFrame().quads;
  state.counters["cells"] = double(layer.TileCount());
  // The counters above read the layer, so the engine is torn down only after them, and while
  // graphics still exists.
  engine.reset();
}
BENCHMARK(TileLayerScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
