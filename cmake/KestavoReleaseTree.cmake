cmake_minimum_required(VERSION 3.25)
# Configures (once) and builds the Release tree of Kestavo.dll that the packages
# carry: no tests, the toolchain of one architecture.
#   cmake -DSOURCE=<source tree> -DBINARY=<tree> -DTOOLCHAIN=<toolchain file>
#         -DGENERATOR=<generator> [-DMAKE_PROGRAM=<ninja>] [-DSTAGE=<folder>]
#         -P KestavoReleaseTree.cmake
# With STAGE, the tree's install (the zip's content) is put there afresh.
foreach(_var SOURCE BINARY TOOLCHAIN GENERATOR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "KestavoReleaseTree.cmake needs -D${_var}=...")
  endif()
endforeach()
if(NOT EXISTS "${BINARY}/CMakeCache.txt")
  set(_make "")
  if(MAKE_PROGRAM)
    set(_make "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
      ${_make} "--toolchain=${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${BINARY}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the Release tree ${BINARY} failed:\n${_out}")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target Kestavo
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
