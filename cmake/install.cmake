include(CMakePackageConfigHelpers)

install(TARGETS kelvra EXPORT kelvraTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(NOT WIN32)
  # Beside the library, which loads it from its own folder; nothing links it,
  # so it has no development link and stays out of the CMake package.
  install(TARGETS kelvra_engine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
endif()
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

# `cpack -G DEB` in the build folder makes kelvra_<version>_<arch>.deb of the
# installed tree under /usr. A shared library's users need ALSA and
# libsndfile at run time only: dpkg-shlibdeps finds those packages, and the
# .pc asks for no -dev package of theirs.
if(NOT WIN32)
  set(CPACK_PACKAGE_NAME kelvra)
  set(CPACK_PACKAGE_VENDOR kelvra)
  set(CPACK_PACKAGE_CONTACT "kelvra developers <kelvra@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WAV files, playback, capture and test signals as 16-bit sample arrays")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file and the ldconfig trigger, so the loader knows the library at once.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  include(CPack)
endif()
