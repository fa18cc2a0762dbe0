# The 2D physics step: 1 000 circles piling up in a box at 60 Hz, through the engine's physics system
# (sync, step, contact dispatch to listeners) and through a plain Box2D world with a counting listener.
#   build/bench/bench/bench_physics2d --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#     --benchmark_report_aggregates_only=true
if(TARGET keelson_physics2d)
  keelson_bench(bench_physics2d SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics2d_bench.cpp DEPS keelson_physics2d)
endif()
