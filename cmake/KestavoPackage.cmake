# The release packages: Kestavo-<version>-x86.zip and Kestavo-<version>-x64.zip, one
# folder holding Kestavo.dll, the data files, INSTALL.txt and skins.md, and the
# setup program Kestavo-<version>-setup.exe with both DLLs (KestavoSetup.cmake).
#   cmake --build <build tree> --target package   the zip of the tree's architecture
#   cmake --build <build tree> --target setup     the setup program
# Both carry Release builds. A Release tree packages itself; any other tree of the
# mingw-w64 presets (the Debug test trees) packages the Release tree of the preset
# release-<arch> (CMakePresets.json), made and built on demand by
# KestavoReleaseTree.cmake.
# Included once, from src/com, where the Kestavo target is defined.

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
  # kestavo_release_tree(<tree var> <command var> <arch> [<stage folder>]): the
  # Release tree of <arch> and the command that makes (once), builds and, with a
  # stage folder, installs it there.
  function(kestavo_release_tree tree_var command_var arch)
    set(_tree "${KESTAVO_PRESET_TREES}/release-${arch}")
    set(${tree_var} "${_tree}" PARENT_SCOPE)
    set(${command_var} "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}"
      "-DPRESET=release-${arch}" "-DBINARY=${_tree}" "-DSTAGE=${ARGV3}"
      -P "${PROJECT_SOURCE_DIR}/cmake/KestavoReleaseTree.cmake" PARENT_SCOPE)
  endfunction()
  kestavo_release_tree(_tree _build ${KESTAVO_ARCH})
  list(JOIN _build "\" \"" _build)
  set(CPACK_INSTALL_COMMANDS "\"${_build}\"")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${_tree};Kestavo;ALL;/")
  include(KestavoSetup)
endif()
include(CPack)
