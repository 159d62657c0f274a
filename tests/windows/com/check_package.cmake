cmake_minimum_required(VERSION 3.25)
# Makes the release zip into OUT and checks what it holds: the DLL (a Release build
# of VERSION), kestavo-check.exe, the data files, and INSTALL.txt, skins.md and
# Kestavo.ini.example with CR LF line ends, but no Kestavo.ini (without one the camera
# works as it always did).
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DOUT=<dir> -DZIP=<name.zip>
#         -DDATA=<data dir> -DVERSION=<x.y.z> -P check_package.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${OUT}" RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${_rc}):\n${_out}")
endif()
if(NOT EXISTS "${OUT}/${ZIP}")
  message(FATAL_ERROR "no ${ZIP} in ${OUT}:\n${_out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${OUT}/${ZIP}" OUTPUT_VARIABLE _listing
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REGEX REPLACE "\\.zip$" "" _folder "${ZIP}")
file(GLOB _data RELATIVE "${DATA}" "${DATA}/*.ini")
set(_missing "")
foreach(_name Kestavo.dll kestavo-check.exe INSTALL.txt skins.md Kestavo.ini.example ${_data})
  string(FIND "${_listing}" "${_folder}/${_name}" _at)
  if(_at EQUAL -1)
    list(APPEND _missing "${_folder}/${_name}")
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "${ZIP} lacks ${_missing}; it holds:\n${_listing}")
endif()
if(_listing MATCHES "/Kestavo\\.ini(\n|$)")
  message(FATAL_ERROR "${ZIP} holds a Kestavo.ini:\n${_listing}")
endif()
file(MAKE_DIRECTORY "${OUT}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${OUT}/${ZIP}" WORKING_DIRECTORY "${OUT}/unpacked"
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
set(_unpacked "${OUT}/unpacked/${_folder}")
# Older Notepad shows a text with bare LF as one line.
foreach(_text INSTALL.txt skins.md Kestavo.ini.example)
  # Byte by byte: file(READ) would drop the CRs of a text.
  file(READ "${_unpacked}/${_text}" _bytes HEX)
  string(REGEX REPLACE "(..)" "<\\1>" _bytes "${_bytes}")
  string(REGEX MATCHALL "<0a>" _lf "${_bytes}")
  string(REGEX MATCHALL "<0d><0a>" _crlf "${_bytes}")
  list(LENGTH _lf _lfs)
  list(LENGTH _crlf _crlfs)
  if(_lfs EQUAL 0 OR NOT _lfs EQUAL _crlfs)
    message(FATAL_ERROR "${ZIP}: ${_text} has ${_lfs} line ends, ${_crlfs} of them CR LF")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DDLL=${_unpacked}/Kestavo.dll" "-DVERSION=${VERSION}"
    -DRELEASE=1 -P "${CMAKE_CURRENT_LIST_DIR}/check_version.cmake" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${ZIP}: its Kestavo.dll is not the Release build of ${VERSION}")
endif()
message(STATUS "${ZIP}:\n${_listing}")
