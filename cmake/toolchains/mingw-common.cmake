# Shared part of the mingw-w64 cross toolchains; included by mingw-i686.cmake and
# mingw-x86_64.cmake after they set KESTAVO_MINGW_TRIPLET.
#
# The posix thread model compilers are required: GoogleTest needs std::thread and
# std::mutex, which the win32 thread model lacks in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KESTAVO_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${KESTAVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTAVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTAVO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KESTAVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links statically (libgcc, libstdc++, winpthread), so that a test
# program or Kestavo.dll imports system DLLs only and runs under Wine or on a car
# PC with nothing beside it. Check with: objdump -p <file> | grep 'DLL Name'
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run through Wine; CTest and gtest discovery use this.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../tools/wine/run")
