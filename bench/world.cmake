# World components driven from script: 1 000 boats turning hull and sails every frame through
# BoatController, beside a plain script loop writing the same transforms, in one program.
#   build/bench/bench/bench_world --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
if(TARGET keelson_world_bindings AND TARGET keelson_engine_bindings)
  keelson_bench(bench_world SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_boats_bench.cpp
                DEPS keelson_world_bindings keelson_engine_bindings)
endif()
