# 10 000 sprites from one atlas at 640 x 1386 on llvmpipe: the renderer beside SDL2's own 2D renderer
# (SDL_RenderCopyEx on its OpenGL ES 2 backend, SDL's offscreen video driver) drawing the same sprites,
# and 2 000 CJK glyphs of cached text per frame. Each frame ends with a one-pixel read-back, so the
# GPU's work is in the frame time; CPU time is the main thread's.
#   build/bench/bench/bench_render --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_render)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
  keelson_bench(bench_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
                DEPS keelson_render PkgConfig::BENCH_SDL2)
endif()

# The blur grab pass beside a plain full-screen copy (the floor) and a frame without either:
#   build/bench/bench/bench_blur_grab --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if(TARGET keelson_render)
  keelson_bench(bench_blur_grab SOURCES ${CMAKE_CURRENT_LIST_DIR}/blur_grab_bench.cpp DEPS keelson_render)
endif()
