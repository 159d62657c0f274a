# 32-bit Windows (what a 32-bit Drivolan front end loads).
set(KESTAVO_MINGW_TRIPLET i686-w64-mingw32)
set(KESTAVO_MINGW_PROCESSOR x86)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")

# Hook for Kestavo.dll: the i686 link of a DLL whose .def file names undecorated
# stdcall exports (marked PRIVATE) needs
#   target_link_options(<dll> PRIVATE -Wl,--enable-stdcall-fixup)
# Add it on the DLL target only; executables do not need it.
set(KESTAVO_DLL_LINK_OPTIONS -Wl,--enable-stdcall-fixup)
