cmake_minimum_required(VERSION 3.25)
# Makes a Release tree from its configure preset (once), builds it and, with STAGE,
# installs it there afresh: the trees of Kestavo.dll and kestavo-check.exe that the
# packages carry (release-x86, release-x64), or the instruction-count program's
# (bench-native, TARGET kestavo_icount, with the test tree's compiler).
#   cmake -DSOURCE=<source tree> -DPRESET=<configure preset> -DBINARY=<tree>
#         [-DCXX_COMPILER=<compiler>] [-DTARGET=<targets, Kestavo and kestavo-check
#         by default>] [-DSTAGE=<folder>] -P KestavoReleaseTree.cmake
# The preset holds the tree's settings. This script is what a preset cannot be: the
# test trees' targets and tests (package, setup, the gate's fixture) need the tree
# on demand, configured only when it has no cache yet (a configure preset's step
# would run CMake again each time), in the folder KESTAVO_PRESET_TREES names (a
# workflow preset takes no -B), and installed into a stage folder (no preset step
# does that).
foreach(_var SOURCE PRESET BINARY)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "KestavoReleaseTree.cmake needs -D${_var}=...")
  endif()
endforeach()
if(NOT EXISTS "${BINARY}/CMakeCache.txt")
  set(_options "")
  if(CXX_COMPILER)
    list(APPEND _options "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" --preset "${PRESET}" -B "${BINARY}"
      ${_options}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    file(REMOVE "${BINARY}/CMakeCache.txt")
    message(FATAL_ERROR "configuring the Release tree ${BINARY} (preset ${PRESET}) failed:\n${_out}")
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
