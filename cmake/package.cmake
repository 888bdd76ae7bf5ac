# `cmake --build build --target package` (or `cpack -G DEB` in the build
# directory) makes br2nl_<version>_<arch>.deb from what `cmake --install`
# installs, under /usr. Needs dpkg-dev, file and binutils, whose
# dpkg-shlibdeps, file and readelf compute the dependencies.
#
# One package holds everything the default install does: the filter, the
# manual pages, both libraries, the header and the CMake and pkg-config
# files. The Python package, built with BR2NL_PYTHON, is a package of its
# own (python_package.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME br2nl)
set(CPACK_PACKAGE_VENDOR "the br2nl authors")
set(CPACK_PACKAGE_CONTACT "the br2nl authors <br2nl@example.org>"
  CACHE STRING "Maintainer of the Debian package, \"name <address>\"")
# Each package's description begins with its summary line. There is no
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before every
# package's description. CPack reads br2nl's from the first variable when
# it is the only package, from the second when there are others.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "filter and scanner library that turn <br> and <BR> into newlines
br2nl copies standard input to standard output, replacing each <br> and
each <BR> by a newline and passing every other byte through unchanged.
.
The package also holds the table-driven scanner behind it as a C library,
static and shared, with its header, manual page, CMake package and
pkg-config file, for programs that scan streams, memory or strings
themselves.")
set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# A package for each install component: the default one is br2nl.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME br2nl)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The dependencies are what dpkg-shlibdeps finds the binaries need (the C
# library); the shlibs file tells packages built against libbr2nl.so.0
# which version of this package they need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_STRIP_FILES ON)
# Debian wants ldconfig run through its trigger, which CPack of CMake 3.25
# does not declare (it calls ldconfig from postinst and postrm instead).
file(WRITE ${PROJECT_BINARY_DIR}/deb/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/triggers)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake)
if(TARGET br2nl_python)
  include(${CMAKE_CURRENT_LIST_DIR}/python_package.cmake)
endif()

# `--target package_source` packs the sources, without git or build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/")
# The values above reach CPack as written, not escaped once more.
set(CPACK_VERBATIM_VARIABLES ON)

include(CPack)
