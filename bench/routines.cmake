# Controllers running 3-deep nested routines, native and (with the script runtime) script generators
# beside a plain script loop driving the same generators, all in one program so that one run gives
# every row.
#   build/bench/bench/bench_routines --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
if(TARGET keelson_routines)
  if(TARGET keelson_routines_bindings)
    keelson_bench(bench_routines
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/routines_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/routines_script_bench.cpp
      DEPS keelson_routines_bindings)
  else()
    keelson_bench(bench_routines SOURCES ${CMAKE_CURRENT_LIST_DIR}/routines_bench.cpp DEPS keelson_routines)
  endif()
endif()
