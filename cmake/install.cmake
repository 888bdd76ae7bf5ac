# What `cmake --install` puts where, and the files that let other builds
# find it: CMake package files under lib/cmake/br2nl and br2nl.pc under
# lib/pkgconfig. Every installed file names the install tree only relative
# to itself, so the tree can be moved or packaged after installation.
include(CMakePackageConfigHelpers)

set(BR2NL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/br2nl)
set(BR2NL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Imported as br2nl::br2nl, br2nl::shared and br2nl::support: the same
# names as the aliases inside this build.
set_target_properties(br2nl PROPERTIES EXPORT_NAME br2nl)
set_target_properties(br2nl_shared PROPERTIES EXPORT_NAME shared)
set_target_properties(br2nl_support PROPERTIES EXPORT_NAME support)

set_target_properties(br2nl_yywrap PROPERTIES EXPORT_NAME yywrap)

install(TARGETS br2nl br2nl_shared br2nl_yywrap br2nl_support EXPORT br2nlTargets)
install(TARGETS br2nl_filter)
install(FILES include/br2nl.h TYPE INCLUDE)
install(EXPORT br2nlTargets NAMESPACE br2nl:: DESTINATION ${BR2NL_CMAKE_DIR})

configure_package_config_file(cmake/br2nlConfig.cmake.in
  ${PROJECT_BINARY_DIR}/br2nlConfig.cmake
  INSTALL_DESTINATION ${BR2NL_CMAKE_DIR})
# The public header and the buffer record are the ABI; they change only
# with the major version, which is also the shared library's SONAME.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/br2nlConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/br2nlConfig.cmake
  ${PROJECT_BINARY_DIR}/br2nlConfigVersion.cmake
  DESTINATION ${BR2NL_CMAKE_DIR})

# pkg-config finds the prefix from where br2nl.pc lies (${pcfiledir}).
file(RELATIVE_PATH BR2NL_PC_TO_PREFIX /prefix/${BR2NL_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" BR2NL_PC_TO_PREFIX ${BR2NL_PC_TO_PREFIX})
configure_file(cmake/br2nl.pc.in ${PROJECT_BINARY_DIR}/br2nl.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/br2nl.pc DESTINATION ${BR2NL_PKGCONFIG_DIR})

install(FILES examples/CMakeLists.txt examples/scan_string.c examples/chain_files.c examples/convert_file.c
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The licence goes where a Debian package keeps it, and where the package
# built from this install must have it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
