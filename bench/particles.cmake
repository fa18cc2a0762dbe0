# 2 000 rain particles: the emitter's CPU per particle per frame (simulation and quad writing, alone and
# in the whole engine frame without a driver), its draws on llvmpipe, and a plain loop doing the same
# work as the floor.
#   build/bench/bench/bench_particles --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_render)
  keelson_bench(bench_particles SOURCES ${CMAKE_CURRENT_LIST_DIR}/particles_bench.cpp DEPS keelson_render)
endif()
