# The part of the mingw-w64 toolchain files that both architectures share.
# The including file sets CMAKE_SYSTEM_PROCESSOR and KELVRA_MINGW_TRIPLET.
# KELVRA_MINGW_THREADS picks the compiler's thread model: "win32" (default)
# needs no libwinpthread; "posix" offers std::thread, which the tests use.
set(CMAKE_SYSTEM_NAME Windows)

set(KELVRA_MINGW_THREADS "win32" CACHE STRING "Thread model of the mingw-w64 compiler: win32 or posix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVRA_MINGW_THREADS)

set(CMAKE_C_COMPILER ${KELVRA_MINGW_TRIPLET}-gcc-${KELVRA_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${KELVRA_MINGW_TRIPLET}-g++-${KELVRA_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${KELVRA_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${KELVRA_MINGW_TRIPLET}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine, which picks its 32- or 64-bit loader
# by the program.
find_program(KELVRA_WINE wine)
if(KELVRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVRA_WINE})
endif()
