# The release packages: Kestavo-<version>-x86.zip and Kestavo-<version>-x64.zip, one
# folder holding Kestavo.dll, the data files, INSTALL.txt and skins.md, and the
# setup program Kestavo-<version>-setup.exe with both DLLs (KestavoSetup.cmake).
#   cmake --build <build tree> --target package   the zip of the tree's architecture
#   cmake --build <build tree> --target setup     the setup program
# Both carry Release builds. A Release tree packages itself; any other tree of the
# mingw-w64 presets (the Debug test trees) packages a Release tree of its own under
# release/<arch>, configured and built on demand by KestavoReleaseTree.cmake.
# Included once, from src/com, where the Kestavo target is defined.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KESTAVO_ARCH x64)
else()
  set(KESTAVO_ARCH x86)
endif()

# The texts for Windows get CR LF line ends, whatever the checkout has; with
# CONFIGURE, @VAR@ is replaced too.
function(kestavo_crlf_copy input output)
  file(READ "${input}" _text)
  if(ARGV2 STREQUAL "CONFIGURE")
    string(CONFIGURE "${_text}" _text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" _text "${_text}")
  string(REPLACE "\n" "\r\n" _text "${_text}")
  file(WRITE "${output}.tmp" "${_text}")
  file(COPY_FILE "${output}.tmp" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.tmp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
endfunction()
# KESTAVO_CLSID, the class that both DLLs register (INSTALL.txt names it, and the
# setup program looks at who holds it), is read from kestavo.idl by src/com.
set(KESTAVO_PACKAGE_TEXTS "${PROJECT_BINARY_DIR}/package-texts")
kestavo_crlf_copy("${PROJECT_SOURCE_DIR}/src/com/INSTALL.txt" "${KESTAVO_PACKAGE_TEXTS}/INSTALL.txt"
  CONFIGURE)
kestavo_crlf_copy("${PROJECT_SOURCE_DIR}/docs/skins.md" "${KESTAVO_PACKAGE_TEXTS}/skins.md")
file(GLOB KESTAVO_DATA_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/*.ini")

install(TARGETS Kestavo LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(FILES ${KESTAVO_DATA_FILES} DESTINATION .)
# The recommended camera settings, for the user to rename Kestavo.ini; the setup
# program writes them as Kestavo.ini (its "Steady camera" component).
install(FILES "${PROJECT_SOURCE_DIR}/data/Kestavo.ini.example" DESTINATION .)
install(FILES "${KESTAVO_PACKAGE_TEXTS}/INSTALL.txt" "${KESTAVO_PACKAGE_TEXTS}/skins.md"
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kestavo)
set(CPACK_PACKAGE_VENDOR Kestavo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "Kestavo-${PROJECT_VERSION}-${KESTAVO_ARCH}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")

if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CROSSCOMPILING)
  # The zip takes the Release tree's install, not this tree's.
  set(KESTAVO_RELEASE_ROOT "${PROJECT_BINARY_DIR}/release")
  # kestavo_release_tree_command(<out var> <arch> [<stage folder>])
  function(kestavo_release_tree_command out arch)
    if(arch STREQUAL x64)
      set(_toolchain "${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-x86_64.cmake")
    else()
      set(_toolchain "${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-i686.cmake")
    endif()
    set(${out} "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}"
      "-DBINARY=${KESTAVO_RELEASE_ROOT}/${arch}" "-DTOOLCHAIN=${_toolchain}"
      "-DGENERATOR=${CMAKE_GENERATOR}" "-DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
      "-DSTAGE=${ARGV2}" -P "${PROJECT_SOURCE_DIR}/cmake/KestavoReleaseTree.cmake" PARENT_SCOPE)
  endfunction()
  kestavo_release_tree_command(_build ${KESTAVO_ARCH})
  list(JOIN _build "\" \"" _build)
  set(CPACK_INSTALL_COMMANDS "\"${_build}\"")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${KESTAVO_RELEASE_ROOT}/${KESTAVO_ARCH};Kestavo;ALL;/")
  include(KestavoSetup)
endif()
include(CPack)
