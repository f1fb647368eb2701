# Helpers shared by the folders: a library made of every source in a set of folders, and one
# test executable per folder from the *_test.cpp files beside the code.

# kineta_sources(OUT ROOT DIR...): the non-test sources of each DIR under ROOT.
function(kineta_sources out root)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The benchmarks, left out of the default build (no test runs them): `make bench` builds them.
add_custom_target(kineta_benchmarks)

# kineta_benchmark(TARGET SOURCE...): a Google Benchmark program, built by kineta_benchmarks.
function(kineta_benchmark target)
  add_executable(${target} EXCLUDE_FROM_ALL ${ARGN})
  add_dependencies(kineta_benchmarks ${target})
endfunction()

# kineta_folder_tests(PREFIX ROOT LIBS DIR...): one GoogleTest executable per DIR that holds
# *_test.cpp files, named PREFIX_DIR_tests, linked with LIBS. Benchmarks (*_bench.cpp) become
# PREFIX_DIR_bench (kineta_benchmark).
function(kineta_folder_tests prefix root libs)
  foreach(dir IN LISTS ARGN)
    string(REPLACE "/" "_" name ${dir})
    file(GLOB tests CONFIGURE_DEPENDS ${root}/${dir}/*_test.cpp)
    if(tests)
      add_executable(${prefix}_${name}_tests ${tests})
      target_link_libraries(${prefix}_${name}_tests PRIVATE ${libs} GTest::gtest_main GTest::gmock)
      gtest_discover_tests(${prefix}_${name}_tests DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "KINETA_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endif()
    file(GLOB benches CONFIGURE_DEPENDS ${root}/${dir}/*_bench.cpp)
    if(benches)
      kineta_benchmark(${prefix}_${name}_bench ${benches})
      target_link_libraries(${prefix}_${name}_bench PRIVATE ${libs} benchmark::benchmark_main)
    endif()
  endforeach()
endfunction()

# kineta_fuzz(NAME SOURCE SEEDS LIBS...): a fuzz target. Every build makes NAME_replay, which
# runs the target over the seed folder and mutations of it, and registers it as a test; with
# -DKINETA_FUZZ=ON under clang it also makes NAME, a libFuzzer program.
function(kineta_fuzz name source seeds)
  # The driver is the same for every target: compiled once.
  if(NOT TARGET kineta_fuzz_replay)
    add_library(kineta_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
  endif()
  add_executable(${name}_replay ${source})
  target_link_libraries(${name}_replay PRIVATE kineta_fuzz_replay ${ARGN})
  add_test(NAME fuzz.${name} COMMAND ${name}_replay ${seeds})
  if(KINETA_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# Headers precompiled for the test code (nothing of this tree: a change of ours rebuilds no
# precompiled header). Every test program whose flags allow shares one precompiled header per
# set (REUSE_FROM); KINETA_PCH on a target names its set, gtest unless said.
set(KINETA_PCH_gtest <gtest/gtest.h> <algorithm> <filesystem> <fstream> <functional> <map>
    <random> <set> <sstream> <string> <vector>)
set(KINETA_PCH_json ${KINETA_PCH_gtest} <nlohmann/json.hpp>)
set(KINETA_PCH_launcher ${KINETA_PCH_json} <toml++/toml.h>)

# kineta_debug_tests(DIR): the test code made under DIR (programs and libraries using
# GoogleTest) built for debugging (-Og) in the optimised build types, as unity builds (the
# headers and the instances of their templates compiled once for up to 8 files), the programs
# with precompiled headers. A test file is mostly GoogleTest's macros, which -O2 takes half as
# long again to compile, for nothing: what the tests exercise is in the libraries, built -O2.
# Names at namespace scope in a test file must differ from those of the other test files of its
# folder; a file that includes a host header defining macros that clash with ours stays out of
# the unity build (SKIP_UNITY_BUILD_INCLUSION).
function(kineta_debug_tests dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kineta_debug_tests(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND libs MATCHES "GTest::")
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
    # A library of test code is one unity file, which parses the headers once anyway.
    if(type STREQUAL "EXECUTABLE" AND libs MATCHES "GTest::")
      get_target_property(set ${target} KINETA_PCH)
      if(NOT set)
        set(set gtest)
      endif()
      get_property(provider GLOBAL PROPERTY KINETA_PCH_PROVIDER_${set})
      if(provider)
        target_precompile_headers(${target} REUSE_FROM ${provider})
      else()
        target_precompile_headers(${target} PRIVATE ${KINETA_PCH_${set}})
        set_property(GLOBAL PROPERTY KINETA_PCH_PROVIDER_${set} ${target})
      endif()
    endif()
  endforeach()
endfunction()

# kineta_platform_folder(NAME [DEPENDS LIB...] [PRIVATE_DEPENDS LIB...] [TEST_DEPENDS LIB...]):
# the calling folder of platform/ as the static library kineta_NAME (its non-test sources),
# linked with the libraries it uses (PRIVATE_DEPENDS: those its headers do not show, whose
# compile flags stay out of its users), and its tests as platform_NAME_tests, linked with the
# library and what the tests alone use.
function(kineta_platform_folder name)
  cmake_parse_arguments(arg "" "" "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS" ${ARGN})
  kineta_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} .)
  add_library(kineta_${name} STATIC ${sources})
  target_include_directories(kineta_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kineta_${name} PUBLIC ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_DEPENDS})
  get_filename_component(root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  kineta_folder_tests(platform ${root} "kineta_${name};${arg_TEST_DEPENDS}" ${name})
endfunction()
