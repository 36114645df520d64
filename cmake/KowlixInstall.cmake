# What `cmake --install` lays out under the prefix (GNUInstallDirs folders),
# the CMake package and pkg-config files for hosts, and the Debian package
# that CPack makes of the same set.
include(CMakePackageConfigHelpers)

# Libraries carry a SONAME (libNAME.so.0) and version links. The installed
# programs and libraries find each other through run paths relative to
# themselves, so the prefix can be moved and the build tree never leaks in.
set(KX_LIBRARIES kowlix veltra velapi)
set(KX_PROGRAMS kx seca any2sexp rvz99)
set_target_properties(${KX_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "$ORIGIN")
set_target_properties(${KX_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_BINDIR_TO_LIBDIR}")

install(TARGETS ${KX_LIBRARIES} EXPORT kowlixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${KX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The headers go into a folder of their own, which the CMake targets and the
# pkg-config files put on the include path: hosts write #include <kowlix.h>
# as in the source tree (or <kowlix/kowlix.h> with the prefix's include/).
install(FILES
  ${PROJECT_SOURCE_DIR}/interpreter/include/kowlix.h
  ${PROJECT_SOURCE_DIR}/bridge/include/velapi.h
  ${PROJECT_SOURCE_DIR}/translator/include/veltra.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kowlix)

# The window's sample: rvz99 works in its current folder, so a user copies
# these four files into a folder of their own and starts rvz99 there.
install(FILES
  ${PROJECT_SOURCE_DIR}/frontend/data/olap.met
  ${PROJECT_SOURCE_DIR}/frontend/data/vendas.csv
  ${PROJECT_SOURCE_DIR}/frontend/data/rvz99.UDL
  ${PROJECT_SOURCE_DIR}/frontend/data/help.html
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kowlix/rvz99)
install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.kx DESTINATION ${CMAKE_INSTALL_DATADIR}/kowlix/samples)

# The whole docs folder, whatever it holds, and the examples as sources.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/frontend/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME rvz99.md)
install(FILES ${PROJECT_SOURCE_DIR}/examples/host.c ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  ${PROJECT_SOURCE_DIR}/examples/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
file(GLOB KX_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${KX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# find_package(kowlix): the targets kowlix::kowlix, kowlix::velapi and
# kowlix::veltra.
set(KX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kowlix)
install(EXPORT kowlixTargets NAMESPACE kowlix:: DESTINATION ${KX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kowlixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kowlixConfig.cmake INSTALL_DESTINATION ${KX_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kowlixConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kowlixConfig.cmake ${PROJECT_BINARY_DIR}/kowlixConfigVersion.cmake
  DESTINATION ${KX_CMAKE_DIR})

# The pkg-config files name the prefix that the install runs with (which
# --prefix and CPack's staging may change), so they are written then.
set(KX_PC_STAGE ${PROJECT_BINARY_DIR}/pkgconfig)
install(CODE "
  set(KX_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KX_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KX_VERSION \"${PROJECT_VERSION}\")
  foreach(name kowlix velapi)
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/\${name}.pc.in\" \"${KX_PC_STAGE}/\${name}.pc\" @ONLY)
  endforeach()")
install(FILES ${KX_PC_STAGE}/kowlix.pc ${KX_PC_STAGE}/velapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# cpack -G DEB in the build folder (scripts/package.sh). The libraries'
# dependencies come from dpkg-shlibdeps; Qt's SQLite driver is a plugin that
# rvz99 loads at run time, so it is named by hand.
set(CPACK_PACKAGE_NAME kowlix)
set(CPACK_PACKAGE_VENDOR "the kowlix authors")
set(CPACK_PACKAGE_CONTACT "the kowlix authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "executable-specification toolkit: interpreter, translator, bridge and analysis window")
set(CPACK_PACKAGE_DESCRIPTION "An interpreter of a small functional language over finite mathematical
objects (libkowlix and the console host kx), the notation translator
(libveltra and seca), the filter any2sexp, the bridge library libvelapi,
and the analysis window rvz99 with its sample model.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
