# kelvra.dll: the Windows backend, the module entry and the .def with ordinals.
target_sources(kelvra PRIVATE src/platform/winmm_backend.cpp src/platform/win32_system.cpp
  src/platform/win32_dll_entry.cpp ${CMAKE_BINARY_DIR}/kelvra.def)
target_link_libraries(kelvra PRIVATE winmm)
set_target_properties(kelvra PROPERTIES PREFIX "" OUTPUT_NAME kelvra)
# --kill-at keeps the stdcall @N suffixes out of the exported names.
target_link_options(kelvra PRIVATE -Wl,--kill-at -static-libgcc -static-libstdc++)
