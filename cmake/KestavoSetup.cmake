# The setup program Kestavo-<version>-setup.exe, made by NSIS's makensis (Debian
# package nsis) from setup/kestavo.nsi with the Release builds of both
# architectures:
#   cmake --build <build tree> --target setup
# writes it into the tree's package/. Without makensis the target says so and fails.
# Included by KestavoPackage.cmake in the trees that package a Release tree.
find_program(KESTAVO_MAKENSIS makensis)
set(KESTAVO_SETUP_EXE "${PROJECT_BINARY_DIR}/package/Kestavo-${PROJECT_VERSION}-setup.exe")
set_property(GLOBAL PROPERTY KESTAVO_SETUP_EXE "${KESTAVO_SETUP_EXE}")
set(_stage "${PROJECT_BINARY_DIR}/release-stage")
# What each architecture's Release install holds, for the tests of kestavo-check.
set_property(GLOBAL PROPERTY KESTAVO_RELEASE_STAGE "${_stage}")
set(_nsi "${PROJECT_SOURCE_DIR}/setup/kestavo.nsi")

# The data files, one line each, for the script's per-file steps.
set(_data_nsh "${PROJECT_BINARY_DIR}/setup/data_files.nsh")
set(_lines "; Made by CMake: the data files beside each Kestavo.dll.\n")
string(APPEND _lines "!macro KestavoDataFiles _step _arch\n")
foreach(_file IN LISTS KESTAVO_DATA_FILES)
  get_filename_component(_name "${_file}" NAME)
  string(APPEND _lines "  !insertmacro \${_step} \${_arch} \"${_name}\"\n")
endforeach()
string(APPEND _lines "!macroend\n")
file(CONFIGURE OUTPUT "${_data_nsh}" CONTENT "${_lines}" @ONLY)

foreach(_arch x86 x64)
  kestavo_release_tree(_tree _build ${_arch} "${_stage}/${_arch}")
  add_custom_target(kestavo_release_${_arch}
    COMMAND ${_build}
    COMMENT "Release build of Kestavo.dll (${_arch}) into ${_stage}/${_arch}"
    VERBATIM)
endforeach()

if(KESTAVO_MAKENSIS)
  add_custom_target(setup
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/package"
    COMMAND "${KESTAVO_MAKENSIS}" -V2 -NOCD
      "-DVERSION=${PROJECT_VERSION}" "-DCLSID=${KESTAVO_CLSID}"
      "-DSTAGE_X86=${_stage}/x86" "-DSTAGE_X64=${_stage}/x64"
      "-DDATA_FILES_NSH=${_data_nsh}"
      "-DOUTFILE=${KESTAVO_SETUP_EXE}"
      "${_nsi}"
    DEPENDS "${_nsi}" "${_data_nsh}"
    COMMENT "makensis: ${KESTAVO_SETUP_EXE}"
    VERBATIM)
else()
  add_custom_target(setup
    COMMAND "${CMAKE_COMMAND}" -E echo "setup needs makensis: apt-get install nsis"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
endif()
add_dependencies(setup kestavo_release_x86 kestavo_release_x64)
