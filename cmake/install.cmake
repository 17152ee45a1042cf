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

configure_file(cmake/kelvra.pc.in ${CMAKE_BINARY_DIR}/kelvra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
