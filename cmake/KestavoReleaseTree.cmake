cmake_minimum_required(VERSION 3.25)
# Configures (once) and builds a Release tree without tests: the tree of Kestavo.dll
# and kestavo-check.exe that the packages carry (the toolchain of one architecture),
# or natively the tree of the instruction-count program (TARGET kestavo_icount, the
# test tree's compiler).
#   cmake -DSOURCE=<source tree> -DBINARY=<tree> [-DTOOLCHAIN=<toolchain file>]
#         [-DCXX_COMPILER=<compiler>] -DGENERATOR=<generator> [-DMAKE_PROGRAM=<ninja>]
#         [-DTARGET=<target, Kestavo and kestavo-check by default>] [-DSTAGE=<folder>]
#         -P KestavoReleaseTree.cmake
# With STAGE, the tree's install (the zip's content) is put there afresh.
foreach(_var SOURCE BINARY GENERATOR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "KestavoReleaseTree.cmake needs -D${_var}=...")
  endif()
endforeach()
if(NOT EXISTS "${BINARY}/CMakeCache.txt")
  set(_options "")
  if(MAKE_PROGRAM)
    list(APPEND _options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(TOOLCHAIN)
    list(APPEND _options "--toolchain=${TOOLCHAIN}")
  endif()
  if(CXX_COMPILER)
    list(APPEND _options "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
      ${_options} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${BINARY}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the Release tree ${BINARY} failed:\n${_out}")
  endif()
endif()
if(NOT TARGET)
  set(TARGET Kestavo kestavo-check)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target ${TARGET}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "building the Release tree ${BINARY} failed:\n${_out}")
endif()
if(STAGE)
  file(REMOVE_RECURSE "${STAGE}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY}" --prefix "${STAGE}" --strip
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "installing the Release tree ${BINARY} into ${STAGE} failed:\n${_out}")
  endif()
endif()
