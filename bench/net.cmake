# Loopback echo and bulk receive: the host's channels beside a plain asio client and Node.js (bench/RESULTS.md).
#   build/bench/bench/bench_net --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
#     --benchmark_report_aggregates_only=true
if(TARGET keelson_net AND TARGET keelson_harbor_process)
  keelson_bench(bench_net
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_echo_bench.cpp
    DEPS keelson_net keelson_harbor_process)
  target_compile_definitions(bench_net PRIVATE KEELSON_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()
