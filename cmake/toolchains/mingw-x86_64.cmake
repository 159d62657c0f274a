# 64-bit Windows (what a 64-bit Drivolan front end loads).
set(KESTAVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(KESTAVO_MINGW_PROCESSOR AMD64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")

# No stdcall decoration on x64; the DLL link needs nothing extra.
set(KESTAVO_DLL_LINK_OPTIONS)
