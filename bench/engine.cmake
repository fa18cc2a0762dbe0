if(TARGET keelson_engine)
  keelson_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp DEPS keelson_engine)
endif()
