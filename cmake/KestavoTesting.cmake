# GoogleTest for the unit tests. Natively the system's GoogleTest is used; a cross
# build compiles it from the sources that Debian's googletest package ships, once
# per build tree, with the toolchain's posix thread model compiler.
if(CMAKE_CROSSCOMPILING)
  set(KESTAVO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources for cross builds (Debian package googletest)")
  if(NOT EXISTS "${KESTAVO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${KESTAVO_GOOGLETEST_SOURCE_DIR}; "
      "install the googletest package (./kestavo test does)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # SYSTEM: our warning flags must not fire inside GoogleTest's headers.
  add_subdirectory("${KESTAVO_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
    EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.11 and later define the GTest:: names themselves.
  foreach(_kestavo_gtest gtest gtest_main gmock)
    if(NOT TARGET GTest::${_kestavo_gtest})
      add_library(GTest::${_kestavo_gtest} ALIAS ${_kestavo_gtest})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Where tests find files outside the build tree. Both are compile definitions of
# every test program, as strings usable with the platform's file functions (a
# Windows build under Wine gets them through drive Z:, which maps /).
#   KESTAVO_SOURCE_DIR  the source tree (data/ lives there)
#   KESTAVO_SHARED_DIR  the shared project folder (CMakeLists.txt), or "" when it is
#                       absent, as in a plain clone: tests that need it skip then.
#   KESTAVO_XMLLINT     xmllint for schema checks, "" when absent or when the
#                       tests run under Wine (it is a Linux program).
#   KESTAVO_OGRINFO     GDAL's ogrinfo (gdal-bin) for reading KML with its LIBKML
#                       driver, "" when absent or under Wine.
if(NOT IS_DIRECTORY "${KESTAVO_SHARED_DIR}")
  message(STATUS "Kestavo: no shared folder at ${KESTAVO_SHARED_DIR}; tests that need it skip")
  set(_kestavo_shared_for_tests "")
else()
  set(_kestavo_shared_for_tests "${KESTAVO_SHARED_DIR}")
endif()
# For the scripts of the Wine tests, which run on Linux: the shared folder as a Linux
# path ("" when absent). They name the architecture by KESTAVO_ARCH (CMakeLists.txt).
set(KESTAVO_SHARED_FOR_SCRIPTS "${_kestavo_shared_for_tests}")
set(_kestavo_source_for_tests "${PROJECT_SOURCE_DIR}")
set(_kestavo_xmllint "")
set(_kestavo_ogrinfo "")
if(CMAKE_CROSSCOMPILING)
  set(_kestavo_source_for_tests "Z:${PROJECT_SOURCE_DIR}")
  if(_kestavo_shared_for_tests)
    set(_kestavo_shared_for_tests "Z:${_kestavo_shared_for_tests}")
  endif()
else()
  find_program(KESTAVO_XMLLINT_PROGRAM xmllint)
  if(KESTAVO_XMLLINT_PROGRAM)
    set(_kestavo_xmllint "${KESTAVO_XMLLINT_PROGRAM}")
  endif()
  find_program(KESTAVO_OGRINFO_PROGRAM ogrinfo)
  if(KESTAVO_OGRINFO_PROGRAM)
    set(_kestavo_ogrinfo "${KESTAVO_OGRINFO_PROGRAM}")
  endif()
endif()

# kestavo_add_unit_tests(<name> [NATIVE_ONLY] [TIMEOUT <seconds>] SOURCES <files...>
#                        LIBS <targets...>)
# One test program. Natively each test case is its own CTest test; under an
# emulator (Wine) the program runs as one CTest test so that Wine starts once.
# NATIVE_ONLY leaves the program out of the Windows builds; for single cases
# that Wine cannot run, skip at run time instead (KESTAVO_WINE is set there).
# TIMEOUT gives each of its tests longer than the presets' default.
function(kestavo_add_unit_tests name)
  cmake_parse_arguments(ARG "NATIVE_ONLY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(ARG_NATIVE_ONLY AND CMAKE_CROSSCOMPILING)
    return()
  endif()
  # A misspelt or not yet defined layer library would otherwise become "-lkestavo_x".
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^kestavo_" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${name}: no library target ${lib}")
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
    kestavo_warnings)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  # Tests build scenes with designated initializers that name only what matters.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(${name} PRIVATE
    "KESTAVO_SOURCE_DIR=\"${_kestavo_source_for_tests}\""
    "KESTAVO_SHARED_DIR=\"${_kestavo_shared_for_tests}\""
    "KESTAVO_XMLLINT=\"${_kestavo_xmllint}\""
    "KESTAVO_OGRINFO=\"${_kestavo_ogrinfo}\"")
  set(_timeout "")
  if(ARG_TIMEOUT)
    set(_timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "unit;wine" ${_timeout})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS unit ${_timeout})
  endif()
endfunction()
