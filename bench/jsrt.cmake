# Script runtime: calls from script into bound members beside hand-written JSNatives, and environment
# creation with a 500-module bundle, with and without the host's compiled script folder
# (bench/jsrt_node_modules.mjs runs the same modules in Node.js).
#   python3 bench/jsrt_compare.py build/bench/bench/bench_jsrt
if(TARGET keelson_jsrt AND TARGET keelson_script)
  keelson_bench(bench_jsrt
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/jsrt_calls_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/jsrt_modules_bench.cpp
            ${CMAKE_CURRENT_LIST_DIR}/jsrt_debugger_bench.cpp
    DEPS keelson_jsrt keelson_script)
endif()
# The hand-written JSNatives root values the way GCC 12 misreads as a dangling pointer.
if(TARGET bench_jsrt)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/jsrt_calls_bench.cpp TARGET_DIRECTORY bench_jsrt
                              PROPERTIES COMPILE_OPTIONS -Wno-dangling-pointer)
endif()
