# Installs the built package into a fresh prefix, then configures, builds and runs the outside project
# in consumer/ against it. Run with cmake -P; every step that fails stops the test with its output.
#   KX_BUILD_DIR       the configured and built project
#   KX_WORK_DIR        scratch folder (emptied first) for the prefix and the consumer's build
#   KX_CONSUMER_SOURCE the consumer project
#   KX_GENERATOR, KX_CXX_COMPILER, KX_COMPILER_LAUNCHER, KX_BUILD_TYPE  passed on to the consumer
cmake_minimum_required(VERSION 3.20)

function(kx_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(kx_run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${KX_WORK_DIR}/prefix)
set(build ${KX_WORK_DIR}/build)
file(REMOVE_RECURSE ${KX_WORK_DIR})

kx_run("install" ${CMAKE_COMMAND} --install ${KX_BUILD_DIR} --prefix ${prefix})

set(configure ${CMAKE_COMMAND} -S ${KX_CONSUMER_SOURCE} -B ${build} -G ${KX_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    # A client needs nothing of OCCT: the package must find without it.
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenCASCADE=ON
    -DCMAKE_CXX_COMPILER=${KX_CXX_COMPILER} -DCMAKE_BUILD_TYPE=${KX_BUILD_TYPE})
if(KX_COMPILER_LAUNCHER)
  list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${KX_COMPILER_LAUNCHER})
endif()
kx_run("configuring the consumer" ${configure})
kx_run("building the consumer" ${CMAKE_COMMAND} --build ${build} -j4)
kx_run("running the consumer" ${build}/kx_consumer)
message(STATUS "${kx_run_output}")
