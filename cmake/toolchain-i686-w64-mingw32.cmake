# Cross build for 32-bit Windows with mingw-w64.
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
# KELVRA_MINGW_THREADS picks the compiler's thread model: "win32" (default)
# needs no libwinpthread; "posix" offers std::thread, which the tests use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELVRA_MINGW_THREADS "win32" CACHE STRING "Thread model of the mingw-w64 compiler: win32 or posix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVRA_MINGW_THREADS)

set(_kelvra_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_kelvra_triplet}-gcc-${KELVRA_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${_kelvra_triplet}-g++-${KELVRA_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${_kelvra_triplet}-windres)
set(CMAKE_DLLTOOL ${_kelvra_triplet}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${_kelvra_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine.
find_program(KELVRA_WINE wine)
if(KELVRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVRA_WINE})
endif()
