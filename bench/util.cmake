# Core utilities: MurmurHash2 and the AES string cipher against plain references.
if(TARGET keelson_util)
  find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
  keelson_bench(bench_util SOURCES ${CMAKE_CURRENT_LIST_DIR}/util_bench.cpp DEPS keelson_util OpenSSL::Crypto)
endif()
