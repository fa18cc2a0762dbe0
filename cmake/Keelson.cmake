# Shared build helpers: warnings, sanitizers, and one-line library and test declarations.

add_library(keelson_options INTERFACE)
target_compile_options(keelson_options INTERFACE -Wall -Wextra)
target_include_directories(keelson_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(KEELSON_LOGGING_ENABLED)
  target_compile_definitions(keelson_options INTERFACE KEELSON_LOGGING_ENABLED)
endif()
if(KEELSON_STAGING)
  target_compile_definitions(keelson_options INTERFACE KEELSON_STAGING)
endif()
if(KEELSON_SANITIZE)
  set(_keelson_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(keelson_options INTERFACE ${_keelson_san})
  target_link_options(keelson_options INTERFACE ${_keelson_san})
endif()

# keelson_library(NAME SOURCES ... [DEPS ...]) -> static library keelson_NAME
function(keelson_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(keelson_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(keelson_${name} PUBLIC keelson_options ${ARG_DEPS})
endfunction()

# keelson_test(NAME SOURCES ... [DEPS ...]) -> GoogleTest executable, each test registered with ctest
function(keelson_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE keelson_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)  # the shared test support
  target_compile_definitions(${name} PRIVATE KEELSON_DOCS_DIR="${PROJECT_SOURCE_DIR}/docs")  # doc_example.h
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()

# keelson_bench(NAME SOURCES ... [DEPS ...]) -> Google Benchmark executable
function(keelson_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE keelson_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
