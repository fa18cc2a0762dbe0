# Shared by the fuzz projects (each a project of its own, so that the normal gcc build never sees
# them): the clang check, the project's source root, and one call per libFuzzer target.
#   keelson_fuzzer(NAME SOURCES a.cpp ... [LIBS ...])   sources relative to src/ except the first
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzzers need clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(KEELSON_SRC ${CMAKE_CURRENT_LIST_DIR}/../src)

function(keelson_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${KEELSON_SRC})
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(${name} PRIVATE ${flags} -g -O1 -Wall -Wextra)
  target_link_options(${name} PRIVATE ${flags})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
