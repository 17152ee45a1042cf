# kelvra.dll: the Windows backend, the module entry and the .def with ordinals.
target_sources(kelvra PRIVATE src/platform/winmm/multimedia.cpp src/platform/win32/system.cpp
  src/frame/dll_entry.cpp src/frame/dll_allocation.cpp ${CMAKE_BINARY_DIR}/kelvra.def)
target_link_libraries(kelvra PRIVATE winmm)
# No C++ exceptions in the DLL, so that none of the runtime that throws them
# is linked in (see dll_allocation.cpp): nothing it sets up at load then
# outlives an unload. Wrapping the throw entry without a wrapper to resolve
# it makes the link fail should anything in the DLL come to throw.
target_compile_options(kelvra_objects PRIVATE -fno-exceptions)
target_compile_options(kelvra PRIVATE -fno-exceptions)
target_link_options(kelvra PRIVATE -Wl,--wrap=__cxa_throw)
set_target_properties(kelvra PROPERTIES PREFIX "" OUTPUT_NAME kelvra)
# --kill-at keeps the stdcall @N suffixes out of the exported names; the
# fixup lets the .def's plain names bind to the decorated definitions. The
# C++ runtime is linked in, so the DLL needs only system DLLs.
target_link_options(kelvra PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup
  -static-libgcc -static-libstdc++ -static $<$<CONFIG:Release,MinSizeRel>:-s>)

# Replace the linker's import library with one a stdcall caller can link.
find_program(KELVRA_NM NAMES ${CMAKE_NM} i686-w64-mingw32-nm REQUIRED)
find_program(KELVRA_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)
add_custom_command(TARGET kelvra POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${KELVRA_NM} -DDLLTOOL=${KELVRA_DLLTOOL}
          "-DOBJECTS=$<TARGET_OBJECTS:kelvra_objects>" -DEXPORTS=${PROJECT_SOURCE_DIR}/src/frame/exports.list
          -DDLL_NAME=kelvra.dll -DDEF=${CMAKE_BINARY_DIR}/kelvra-stdcall.def -DOUTPUT=$<TARGET_LINKER_FILE:kelvra>
          -P ${PROJECT_SOURCE_DIR}/cmake/stdcall_import_library.cmake
  VERBATIM)
