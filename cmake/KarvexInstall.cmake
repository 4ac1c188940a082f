# What `cmake --install` puts under the prefix: the public header, libkarvex
# (versioned), the classifier module beside it, the karvex command, the
# dictionaries, Address.txt and the line reader model under share/karvex/, a
# pkg-config file and a CMake package.
# Always lib/ (no multiarch folder): the installed command finds the
# classifier module in <prefix>/lib/ and the data in <prefix>/share/karvex/.
set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries (lib)")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KARVEX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/karvex)
set(KARVEX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Karvex)

install(FILES ${KARVEX_ROOT}/include/karvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS karvex EXPORT KarvexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The classifier is a module loaded at run time from the library's folder,
# not a link dependency.
install(TARGETS GlyphCore LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS karvex_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The data the build made (tools/build-data.sh); the stamps stay behind.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${KARVEX_INSTALL_DATADIR}
        FILES_MATCHING PATTERN "*.lib" PATTERN "*.kxl" PATTERN "Address.txt")

install(EXPORT KarvexTargets NAMESPACE Karvex:: DESTINATION ${KARVEX_INSTALL_CMAKEDIR})
configure_package_config_file(${KARVEX_ROOT}/cmake/KarvexConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/KarvexConfig.cmake
                              INSTALL_DESTINATION ${KARVEX_INSTALL_CMAKEDIR}
                              PATH_VARS KARVEX_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KarvexConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KarvexConfig.cmake ${CMAKE_BINARY_DIR}/KarvexConfigVersion.cmake
        DESTINATION ${KARVEX_INSTALL_CMAKEDIR})
configure_file(${KARVEX_ROOT}/cmake/karvex.pc.in ${CMAKE_BINARY_DIR}/karvex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/karvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
