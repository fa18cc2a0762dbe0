# The UI's per-frame CPU: a screen of 500 objects in a scroll pane dragged by a touch, and a virtual
# list of 10 000 rows scrolled, each frame dispatching input, laying out and building the draw list,
# and the same with the draw submission through the renderer (headless, llvmpipe); and a touch that
# begins on the bottom-most of the 500 objects.
#   build/uidraw-bench/bench/bench_ui --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_render)
  keelson_bench(bench_ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp DEPS keelson_ui keelson_render)
endif()
