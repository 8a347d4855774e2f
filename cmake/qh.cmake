# GoogleTest's header is most of a test file's compile time: it is precompiled once, in this target, and
# every test executable reuses it (their flags match within a build). ccache keeps caching those compiles
# when told to accept precompiled headers.
option(QH_PRECOMPILED_TEST_HEADERS "Precompile GoogleTest's header for the test executables" ON)
if(QH_BUILD_TESTS AND QH_PRECOMPILED_TEST_HEADERS)
  file(WRITE ${PROJECT_BINARY_DIR}/qh_test_pch.cpp "// Carries the precompiled GoogleTest header.\n")
  add_library(qh_test_pch OBJECT ${PROJECT_BINARY_DIR}/qh_test_pch.cpp)
  target_link_libraries(qh_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(qh_test_pch PRIVATE <gtest/gtest.h>)
  set(QH_TEST_PCH_OPTIONS)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's middle-end bounds warnings fire inside libstdc++'s inlined string copies once the standard
    # headers come from a precompiled header (the same test code is clean without one). Test programs drop
    # those three warnings; every test also runs under AddressSanitizer in CI, which checks bounds as the
    # code runs, and library code keeps them.
    set(QH_TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    if(QH_CCACHE)
      list(APPEND QH_TEST_PCH_OPTIONS -fpch-preprocess)
    endif()
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND QH_CCACHE)
    set(QH_TEST_PCH_OPTIONS -Xclang -fno-pch-timestamp)
  endif()
  target_compile_options(qh_test_pch PRIVATE ${QH_TEST_PCH_OPTIONS})
endif()

# qh_add_library(NAME [DIRS dir...] [DEPS target...] [TEST_DEPS target...])
#
# Builds a static library from every .cpp in DIRS (relative to the calling folder, default ".")
# except *_test.cpp, and, when tests are on, one test executable NAME_test from the *_test.cpp
# files of the same folders, linked with the shared test support (testing/core). Each test is
# registered with CTest under a label naming its folder.
function(qh_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  set(tests)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(src ${dir_sources})
      if(src MATCHES "_test\\.cpp$")
        list(APPEND tests ${src})
      else()
        list(APPEND sources ${src})
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # Header-only for now.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} ${scope} ${ARG_DEPS} Threads::Threads)

  if(QH_BUILD_TESTS AND tests)
    file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT name STREQUAL "qh_testing_core")
      target_link_libraries(${name}_test PRIVATE qh_testing_core)
    endif()
    if(TARGET qh_test_pch)
      target_precompile_headers(${name}_test REUSE_FROM qh_test_pch)
      target_compile_options(${name}_test PRIVATE ${QH_TEST_PCH_OPTIONS})
    endif()
    gtest_discover_tests(${name}_test
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${label}" TIMEOUT 120)
  endif()
endfunction()

# qh_add_benchmark(NAME SOURCES... [DEPS target...]): a Google Benchmark executable, not run by ctest.
function(qh_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
