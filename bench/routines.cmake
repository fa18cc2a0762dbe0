if(TARGET keelson_routines)
  keelson_bench(bench_routines SOURCES ${CMAKE_CURRENT_LIST_DIR}/routines_bench.cpp DEPS keelson_routines)
endif()
