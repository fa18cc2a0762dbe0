# Content system: a label load of 10 000 small text assets from built content, and the download of a
# 64 MiB bundle set from a loopback HTTP server beside curl's command line (serial and --parallel) on the
# same files.
#   build/bench/bench/bench_content --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_assets)
  keelson_bench(bench_content
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_bench.cpp
            ${PROJECT_SOURCE_DIR}/tests/platform/assets/fixtures/http_test_server.cpp
    DEPS keelson_assets)
  target_include_directories(bench_content PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/platform/assets)
endif()
