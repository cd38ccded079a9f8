# Helpers shared by every CMakeLists of the project.

set(KX_WARNINGS -Wall -Wextra)
# Where the public headers install, below the prefix: one folder of the project's own, so that
# core/, host/ and kernel/ collide with nothing else in a shared include folder.
set(KX_INSTALL_INCLUDE_SUBDIR include/kxnurbs)

# kx_library_usage(<target>)
# What every library of the project gives its clients: headers included rooted at platform/ or src/ in
# the source tree and at include/kxnurbs/ once installed (core/KxModel.h either way), C++17 at least,
# and an installed library that finds its siblings beside it (and OCCT where it was linked from).
# Every library carries the project's version; its SONAME changes with the major version (libkx.so.0).
function(kx_library_usage target)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/platform>
                             $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                             $<INSTALL_INTERFACE:${KX_INSTALL_INCLUDE_SUBDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# kx_add_library(<target> <output-name> SOURCES <files...> [DEPS <targets...>])
# A shared library exporting only what its public headers mark (host/HostExport.h and its siblings;
# scripts/mark_exports.py). Its sources compile once, into <target>_objects, with hidden visibility;
# the shared library links them, and kx_add_internals gathers them for tests that need the private
# classes.
function(kx_add_library target outname)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(objects ${target}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${objects} PUBLIC ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(${objects} PUBLIC cxx_std_17)
  target_compile_options(${objects} PRIVATE ${KX_WARNINGS})
  add_library(${target} SHARED $<TARGET_OBJECTS:${objects}>)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${outname})
  # A library's calls to its own exported functions bind inside it at link time, not through a PLT stub
  # each: less code on every hot path (an edit's notification walk and rebuild cross many functions).
  # Nothing of ours is meant to be interposed; data (process-wide state) still binds once per process.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  kx_library_usage(${target})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KX_LIBRARY_OBJECTS ${objects})
endfunction()

# kx_add_internals(<target>)
# Every library of the project as one static whole, for tests that call what the libraries keep to
# themselves (undo records, the in-memory undo streams, test hooks): linking it in place of the shared
# libraries gives a program the same objects with nothing hidden, and process-wide state still once.
# Whole-archive, so the classes' registering static initialisers are all linked. Link libraries a
# library keeps private (OCCT) are added with kx_internals_link.
function(kx_add_internals target)
  get_property(objects GLOBAL PROPERTY KX_LIBRARY_OBJECTS)
  set(archive ${target}_archive)
  set(object_files)
  foreach(o ${objects})
    list(APPEND object_files $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(${archive} STATIC ${object_files})
  target_include_directories(${archive} PUBLIC ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(${archive} PUBLIC cxx_std_17)
  get_property(links GLOBAL PROPERTY KX_INTERNALS_LINK)
  target_link_libraries(${archive} PUBLIC ${links})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
endfunction()

# kx_internals_link(<libraries...>)
# Libraries a project library links privately, which kx_add_internals' whole must link too.
function(kx_internals_link)
  set_property(GLOBAL APPEND PROPERTY KX_INTERNALS_LINK ${ARGN})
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
