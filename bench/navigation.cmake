# Paths on a 200 × 200-cell harbour with 50 islands: NavManager.GetPath from C++ and from script against plain Detour
# findNearestPoly + findPath + findStraightPath on the same mesh, and the scene's bake against plain
# Recast with the same settings; and a 256 × 256 tile layer scrolling under a camera.
#   build/bench/bench/bench_navigation --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#     --benchmark_report_aggregates_only=true
if(TARGET keelson_world_bindings AND TARGET keelson_engine_bindings AND TARGET keelson_render)
  keelson_bench(bench_navigation SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation_bench.cpp
                DEPS keelson_world_bindings keelson_engine_bindings keelson_navigation_bindings keelson_tilemap keelson_render)
endif()
