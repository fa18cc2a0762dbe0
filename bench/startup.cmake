# The floor under the host's start with the GPU (bench/startup_gpu_floor.cpp): plain EGL and GLES, and
# of the host only the renderer's shader sources. bench/startup_compare.py runs it beside the host.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_GLES REQUIRED IMPORTED_TARGET egl glesv2)
add_executable(startup_gpu_floor ${CMAKE_CURRENT_LIST_DIR}/startup_gpu_floor.cpp
                                 ${PROJECT_SOURCE_DIR}/src/platform/engine/shader.cpp)
target_link_libraries(startup_gpu_floor PRIVATE keelson_options PkgConfig::BENCH_GLES)
