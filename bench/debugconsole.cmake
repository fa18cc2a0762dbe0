# The debug console under 100 000 messages a second (bench/RESULTS.md has figures).
#   build/<dir>/bench/bench_debugconsole_load
if(TARGET keelson_debugconsole)
  add_executable(bench_debugconsole_load ${CMAKE_CURRENT_LIST_DIR}/debugconsole_load.cpp)
  target_link_libraries(bench_debugconsole_load PRIVATE keelson_options keelson_debugconsole)
endif()

# The console on screen: a frame with it closed, with the overlay, open and idle, open with a message
# a frame (bench/RESULTS.md has figures).
#   build/<dir>/bench/bench_debugconsole_view --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_render)
  keelson_bench(bench_debugconsole_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/debugconsole_view_bench.cpp
                DEPS keelson_debugconsole_view keelson_render)
endif()
