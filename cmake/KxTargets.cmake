# Helpers shared by every CMakeLists of the project.

set(KX_WARNINGS -Wall -Wextra)
# Where the public headers install, below the prefix: one folder of the project's own, so that
# core/, host/ and kernel/ collide with nothing else in a shared include folder.
set(KX_INSTALL_INCLUDE_SUBDIR include/kxnurbs)

# kx_library_usage(<target>)
# What every library of the project gives its clients: headers included rooted at platform/ or src/ in
# the source tree and at include/kxnurbs/ once installed (core/KxModel.h either way), C++17 at least,
# an installed library that finds its siblings beside it (and OCCT where it was linked from), and
# warnings for its own sources. Every library carries the project's version; its SONAME changes with
# the major version (libkx.so.0).
function(kx_library_usage target)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/platform>
                             $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                             $<INSTALL_INTERFACE:${KX_INSTALL_INCLUDE_SUBDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_compile_options(${target} PRIVATE ${KX_WARNINGS})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# kx_add_library(<target> <output-name> <dir> [DEPS <targets...>])
# A shared library built from every .cpp in <dir>; headers sit beside their sources.
function(kx_add_library target outname dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${target} SHARED ${sources})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outname})
  kx_library_usage(${target})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kx_add_test_dir(<target> <dir> DEPS <targets...>)
# One GoogleTest executable from every .cpp in <dir>, registered with CTest; KX_TEST_DATA_DIR names
# <dir>/data, where inputs that once showed a fault are kept.
function(kx_add_test_dir target dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE KX_TEST_DATA_DIR="${dir}/data")
  target_compile_options(${target} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
endfunction()
