include(CMakePackageConfigHelpers)

install(TARGETS kelvra EXPORT kelvraTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/kelvra.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT kelvraTargets NAMESPACE kelvra:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvra)

configure_package_config_file(cmake/kelvraConfig.cmake.in ${CMAKE_BINARY_DIR}/kelvraConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvra)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kelvraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kelvraConfig.cmake ${CMAKE_BINARY_DIR}/kelvraConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kelvra)

# The .pc finds the prefix from its own place: the prefix given at configure
# time is not the one of `cmake --install --prefix` or of a relocated tree.
file(RELATIVE_PATH KELVRA_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" KELVRA_PC_TO_PREFIX "${KELVRA_PC_TO_PREFIX}")
configure_file(cmake/kelvra.pc.in ${CMAKE_BINARY_DIR}/kelvra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
