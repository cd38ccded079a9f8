# Installs the built package into a fresh prefix, then configures, builds and runs the outside project
# in consumer/ against it, and compiles every installed header on its own with g++ and with clang++
# (-Wall -Wextra, warnings as errors). Run with cmake -P; every step that fails stops the test with its
# output.
#   KX_BUILD_DIR       the configured and built project
#   KX_WORK_DIR        scratch folder (emptied first) for the prefix and the consumer's builds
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
file(REMOVE_RECURSE ${KX_WORK_DIR})

kx_run("install" ${CMAKE_COMMAND} --install ${KX_BUILD_DIR} --prefix ${prefix})

# Configures the consumer in build with compiler (more arguments are added to the configure line).
function(kx_configure what build compiler)
  set(configure ${CMAKE_COMMAND} -S ${KX_CONSUMER_SOURCE} -B ${build} -G ${KX_GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      # A client needs nothing of OCCT: the package must find without it.
      -DCMAKE_DISABLE_FIND_PACKAGE_OpenCASCADE=ON
      -DCMAKE_CXX_COMPILER=${compiler} -DCMAKE_BUILD_TYPE=${KX_BUILD_TYPE} ${ARGN})
  if(KX_COMPILER_LAUNCHER)
    list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${KX_COMPILER_LAUNCHER})
  endif()
  kx_run("configuring the consumer (${what})" ${configure})
endfunction()

set(build ${KX_WORK_DIR}/build)
kx_configure("${KX_CXX_COMPILER}" ${build} ${KX_CXX_COMPILER})
kx_run("building the consumer" ${CMAKE_COMMAND} --build ${build} -j4)
kx_run("running the consumer" ${build}/kx_consumer)
message(STATUS "${kx_run_output}")

# Clients build with either compiler; scripts/deps.sh installs both.
foreach(name g++ clang++)
  find_program(compiler_${name} NAMES ${name} NO_CACHE)
  if(NOT compiler_${name})
    message(FATAL_ERROR "${name} not found: scripts/deps.sh installs it")
  endif()
  set(headers_build ${KX_WORK_DIR}/headers-${name})
  kx_configure("headers, ${name}" ${headers_build} ${compiler_${name}} -DKX_CONSUMER_HEADERS_ONLY=ON)
  kx_run("compiling every installed header alone with ${name}" ${CMAKE_COMMAND} --build ${headers_build} -j4)
endforeach()
