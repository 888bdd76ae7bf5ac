# Run by CPack on the staged tree, before it packs it: what Debian asks of
# a package beyond what `cmake --install` puts in place. Manual pages and
# the changelog are compressed with `gzip -9n` (the most, with no name or
# time in the header, so the package is reproducible); a native package's
# changelog says which version it is, and is dated by SOURCE_DATE_EPOCH
# when that is set.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# Each package is staged at the top of the temporary directory when it is
# the only one, and in a directory of its own when there are several (one
# per install component); its documentation directory is the one that
# holds its copyright file.
file(GLOB_RECURSE copyrights ${CPACK_TEMPORARY_DIRECTORY}/copyright)
list(FILTER copyrights INCLUDE REGEX "${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/[^/]+/copyright$")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(copyright IN LISTS copyrights)
  cmake_path(GET copyright PARENT_PATH docdir)
  string(REGEX REPLACE "/share/doc/[^/]+/copyright$" "" root ${copyright})
  file(GLOB pages ${root}/share/man/man*/*)
  foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()

  # The changelog names the source package, br2nl, for every package.
  file(WRITE ${docdir}/changelog "\
${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Packaged from the sources of ${CPACK_PACKAGE_VERSION} with CPack.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
  execute_process(COMMAND gzip -9n ${docdir}/changelog COMMAND_ERROR_IS_FATAL ANY)
endforeach()
