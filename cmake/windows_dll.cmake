# kelvra.dll, 32- or 64-bit: the Windows backend, the module entry and the
# .def with ordinals, and import libraries for MinGW and Microsoft linkers.
target_sources(kelvra PRIVATE src/platform/winmm/multimedia.cpp src/platform/winmm/sound_at_unload.cpp
  src/platform/win32/system.cpp
  src/boundary/dll_entry.cpp src/boundary/dll_allocation.cpp ${CMAKE_BINARY_DIR}/kelvra.def)
target_link_libraries(kelvra PRIVATE winmm)
# No C++ exceptions in the DLL, so that none of the runtime that throws them
# is linked in (see dll_allocation.cpp): nothing it sets up at load then
# outlives an unload. Wrapping the throw entry without a wrapper to resolve
# it makes the link fail should anything in the DLL come to throw.
target_compile_options(kelvra_objects PRIVATE -fno-exceptions)
target_compile_options(kelvra PRIVATE -fno-exceptions)
target_link_options(kelvra PRIVATE -Wl,--wrap=__cxa_throw)
set_target_properties(kelvra PROPERTIES PREFIX "" OUTPUT_NAME kelvra)
# The C++ runtime is linked in, so the DLL needs only system DLLs.
target_link_options(kelvra PRIVATE -static-libgcc -static-libstdc++ -static $<$<CONFIG:Release,MinSizeRel>:-s>)

set(KELVRA_32_BIT_DLL OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KELVRA_32_BIT_DLL ON)
endif()

# The .def the import libraries are made from: on 32-bit Windows it carries
# the stdcall argument sizes (written after the link, from the objects).
if(KELVRA_32_BIT_DLL)
  set(KELVRA_IMPORT_DEF ${CMAKE_BINARY_DIR}/kelvra-stdcall.def)
else()
  set(KELVRA_IMPORT_DEF ${CMAKE_BINARY_DIR}/kelvra.def)
endif()

if(KELVRA_32_BIT_DLL)
  # --kill-at keeps the stdcall @N suffixes out of the exported names; the
  # fixup lets the .def's plain names bind to the decorated definitions.
  target_link_options(kelvra PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  # Replace the linker's import library with one a stdcall caller can link.
  find_program(KELVRA_NM NAMES ${CMAKE_NM} i686-w64-mingw32-nm REQUIRED)
  find_program(KELVRA_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)
  add_custom_command(TARGET kelvra POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${KELVRA_NM} -DDLLTOOL=${KELVRA_DLLTOOL}
            "-DOBJECTS=$<TARGET_OBJECTS:kelvra_objects>" -DEXPORTS=${PROJECT_SOURCE_DIR}/src/boundary/exports.list
            -DDLL_NAME=kelvra.dll -DDEF=${KELVRA_IMPORT_DEF} -DOUTPUT=$<TARGET_LINKER_FILE:kelvra>
            -P ${PROJECT_SOURCE_DIR}/cmake/stdcall_import_library.cmake
    VERBATIM)
endif()
# On 64-bit Windows there is one calling convention and no decoration: the
# linker's own import library serves MinGW hosts as it is.

# kelvra.lib for Microsoft-compatible linkers (link.exe, lld-link), which
# refuse the MinGW library's objects under their default /SAFESEH on 32-bit
# Windows. llvm-dlltool writes short import members that need no such
# marking; -k maps the decorated symbols (_sinewave@36) to the plain names.
find_program(KELVRA_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
if(KELVRA_LLVM_DLLTOOL)
  if(KELVRA_32_BIT_DLL)
    set(machine -m i386 -k)
  else()
    set(machine -m i386:x86-64)
  endif()
  add_custom_command(TARGET kelvra POST_BUILD
    COMMAND ${KELVRA_LLVM_DLLTOOL} ${machine} -d ${KELVRA_IMPORT_DEF} -l ${CMAKE_BINARY_DIR}/kelvra.lib
    VERBATIM)
else()
  message(STATUS "No llvm-dlltool: kelvra.lib for Microsoft linkers is not made")
endif()
