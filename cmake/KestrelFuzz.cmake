# Fuzzing with clang's libFuzzer. Everything the fuzz targets reach is built with coverage
# instrumentation; without clang or its fuzzer runtime the targets are left out with a note.
set(KR_FUZZ_AVAILABLE OFF)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Fuzz targets left out: they need clang (configure with CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}")
  return()
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
check_cxx_source_compiles("
  #include <cstddef>
  #include <cstdint>
  extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }" KR_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT KR_HAVE_LIBFUZZER)
  message(STATUS "Fuzz targets left out: clang's libFuzzer runtime is missing (Debian: libclang-rt-dev)")
  return()
endif()
set(KR_FUZZ_AVAILABLE ON)
target_compile_options(kr_flags INTERFACE -fsanitize=fuzzer-no-link)
