# Installs the built package into a fresh prefix, then, with g++ and with clang++, configures and
# builds the outside project in consumer/ against it (-Wall -Wextra, warnings as errors) and runs its
# clients: one saves a model, two others load it under -Wl,--as-needed, and ldd must name libkx.so.0.
# Last, a client built from pkg-config's flags alone loads the model too. Run with cmake -P; every
# step that fails stops the test with its output.
#   KX_BUILD_DIR       the configured and built project
#   KX_WORK_DIR        scratch folder (emptied first) for the prefix and the consumer's builds
#   KX_CONSUMER_SOURCE the consumer project
#   KX_GENERATOR, KX_COMPILER_LAUNCHER, KX_BUILD_TYPE  passed on to the consumer
#   KX_SANITIZE, KX_CXX_COMPILER_ID  a package built with the sanitizers by one compiler has its clients
#                      only compiled by the other, whose sanitizer runtime cannot link with it
cmake_minimum_required(VERSION 3.20)

function(kx_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(kx_run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${KX_WORK_DIR}/prefix)
file(REMOVE_RECURSE ${KX_WORK_DIR})
file(MAKE_DIRECTORY ${KX_WORK_DIR})
set(scene ${KX_WORK_DIR}/model.kxscene)

kx_run("install" ${CMAKE_COMMAND} --install ${KX_BUILD_DIR} --prefix ${prefix})
foreach(lib kx kxhost kxgeom kxkernel)
  file(GLOB versioned ${prefix}/lib*/lib${lib}.so.0.*)
  if(NOT versioned)
    message(FATAL_ERROR "lib${lib}.so carries no version under ${prefix}")
  endif()
endforeach()

# Headers a client must not include stay out of the package (a sample of each kind).
foreach(h core/KxModelMembers.h core/KxHoldInMemoryRestore.h core/KxUndoBuffer.h host/RefChangeRestore.h
          host/SceneFileTesting.h host/AtomicFile.h)
  if(EXISTS ${prefix}/include/kxnurbs/${h})
    message(FATAL_ERROR "${h} is installed, but no client may include it")
  endif()
endforeach()
file(READ ${prefix}/include/kxnurbs/host/SceneFile.h scene_header)
if(scene_header MATCHES "ForTesting")
  message(FATAL_ERROR "the installed host/SceneFile.h declares a test hook")
endif()

# Clients build with either compiler; scripts/deps.sh installs both.
foreach(name g++ clang++)
  find_program(compiler_${name} NAMES ${name} NO_CACHE)
  if(NOT compiler_${name})
    message(FATAL_ERROR "${name} not found: scripts/deps.sh installs it")
  endif()
  set(id GNU)
  if(name STREQUAL "clang++")
    set(id Clang)
  endif()
  set(compile_only OFF)
  if(KX_SANITIZE AND NOT id STREQUAL KX_CXX_COMPILER_ID)
    set(compile_only ON)
  endif()
  set(build ${KX_WORK_DIR}/build-${name})
  set(configure ${CMAKE_COMMAND} -S ${KX_CONSUMER_SOURCE} -B ${build} -G ${KX_GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      # A client needs nothing of OCCT: the package must find without it.
      -DCMAKE_DISABLE_FIND_PACKAGE_OpenCASCADE=ON
      -DCMAKE_CXX_COMPILER=${compiler_${name}} -DCMAKE_BUILD_TYPE=${KX_BUILD_TYPE}
      -DKX_CONSUMER_COMPILE_ONLY=${compile_only})
  if(KX_COMPILER_LAUNCHER)
    list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${KX_COMPILER_LAUNCHER})
  endif()
  kx_run("configuring the consumer (${name})" ${configure})
  kx_run("building the consumer and every installed header with ${name}"
         ${CMAKE_COMMAND} --build ${build} -j4)
  if(compile_only)
    continue()
  endif()
  kx_run("running the consumer (${name})" ${build}/kx_consumer ${scene})
  message(STATUS "${kx_run_output}")
  kx_run("loading the scene without calling libkx (${name}, --as-needed)" ${build}/kx_load_only ${scene})
  message(STATUS "${kx_run_output}")
  kx_run("printing the loaded model's poly-lines (${name}, --as-needed)"
         ${build}/kx_print_poly_lines ${scene})
  message(STATUS "${kx_run_output}")
  kx_run("ldd of the load-only client" ldd ${build}/kx_load_only)
  if(NOT kx_run_output MATCHES "libkx\\.so\\.0 => ")
    message(FATAL_ERROR "the load-only client does not load libkx.so.0:\n${kx_run_output}")
  endif()
endforeach()

# pkg-config alone: its flags, an rpath to the prefix's libraries, and -Wl,--as-needed.
find_program(pkg_config NAMES pkg-config NO_CACHE)
if(NOT pkg_config)
  message(FATAL_ERROR "pkg-config not found: scripts/deps.sh installs it")
endif()
file(GLOB_RECURSE pc_file ${prefix}/kxnurbs.pc)
if(NOT pc_file)
  message(FATAL_ERROR "kxnurbs.pc is not installed")
endif()
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
kx_run("pkg-config" ${pkg_config} --cflags --libs kxnurbs)
string(STRIP "${kx_run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
kx_run("pkg-config libdir" ${pkg_config} --variable=libdir kxnurbs)
string(STRIP "${kx_run_output}" pc_libdir)
set(pc_client ${KX_WORK_DIR}/kx_pkg_config_client)
kx_run("building a client from pkg-config's flags" ${compiler_g++} -std=c++17 -Wall -Wextra -Werror
       -Wl,--as-needed ${KX_CONSUMER_SOURCE}/load_only.cpp ${pc_flags} -Wl,-rpath,${pc_libdir}
       -o ${pc_client})
kx_run("running the pkg-config client" ${pc_client} ${scene})
message(STATUS "${kx_run_output}")
