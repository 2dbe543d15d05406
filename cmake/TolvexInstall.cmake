# What `cmake --install` puts in place for hosts: the public header, the shared
# library with its soname links, the command-line host, a pkg-config file and a
# CMake package giving the target tolvex::tolvex. The static module libraries,
# the test suites and the developer tool tolvex-dump stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOLVEX_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tolvex)

install(TARGETS tolvex EXPORT tolvexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tolvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tolvex_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT tolvexTargets NAMESPACE tolvex:: DESTINATION ${TOLVEX_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/tolvexConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/tolvexConfig.cmake
              ${PROJECT_BINARY_DIR}/generated/tolvexConfigVersion.cmake
        DESTINATION ${TOLVEX_CMAKE_PACKAGE_DIR})

# The pkg-config file names the prefix the files actually go to, which
# `cmake --install --prefix` may choose after configuring: it is written at
# install time, then installed like any other file.
set(TOLVEX_PC_FILE ${PROJECT_BINARY_DIR}/generated/tolvex.pc)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir [[${CMAKE_INSTALL_LIBDIR}]])
  set(includedir [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(version [[${PROJECT_VERSION}]])
  cmake_path(ABSOLUTE_PATH prefix NORMALIZE)
  cmake_path(ABSOLUTE_PATH libdir BASE_DIRECTORY \"\${prefix}\" NORMALIZE)
  cmake_path(ABSOLUTE_PATH includedir BASE_DIRECTORY \"\${prefix}\" NORMALIZE)
  configure_file([[${PROJECT_SOURCE_DIR}/cmake/tolvex.pc.in]] [[${TOLVEX_PC_FILE}]] @ONLY)
")
install(FILES ${TOLVEX_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
