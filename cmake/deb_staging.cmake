# Run by CPack on the staged tree, before it packs it: what Debian asks of
# a package beyond what `cmake --install` puts in place. Manual pages and
# the changelog are compressed with `gzip -9n` (the most, with no name or
# time in the header, so the package is reproducible); a native package's
# changelog says which version it is, and is dated by SOURCE_DATE_EPOCH
# when that is set.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(GLOB pages ${root}/share/man/man*/*)
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${root}/share/doc/${CPACK_PACKAGE_NAME}/changelog)
file(WRITE ${changelog} "\
${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Packaged from the sources of ${CPACK_PACKAGE_VERSION} with CPack.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND gzip -9n ${changelog} COMMAND_ERROR_IS_FATAL ANY)
