# The debug console under 100 000 messages a second (bench/RESULTS.md has figures).
#   build/<dir>/bench/bench_debugconsole_load
if(TARGET keelson_debugconsole)
  add_executable(bench_debugconsole_load ${CMAKE_CURRENT_LIST_DIR}/debugconsole_load.cpp)
  target_link_libraries(bench_debugconsole_load PRIVATE keelson_options keelson_debugconsole)
endif()
