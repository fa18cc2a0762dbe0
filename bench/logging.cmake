# Log: a rejected message and a file line, each beside its limit (bench/RESULTS.md has figures).
#   build/bench/bench/bench_logging --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_logging)
  keelson_bench(bench_logging SOURCES ${CMAKE_CURRENT_LIST_DIR}/logging_bench.cpp DEPS keelson_logging)
endif()
