# GoogleTest for the tests: the installed one, or in a cross build, where
# the installed libraries are the build machine's, one built here from the
# source that Debian's libgtest-dev ships in /usr/src/googletest. Sets
# GTest_FOUND; either way the targets are GTest::gtest and GTest::gtest_main.
find_package(GTest QUIET)
set(br2nl_googletest_source /usr/src/googletest)
if(NOT GTest_FOUND AND CMAKE_CROSSCOMPILING AND EXISTS ${br2nl_googletest_source}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  add_subdirectory(${br2nl_googletest_source} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Debian's source, built with this project's warnings: what g++ finds
  # there (a -Wrestrict false alarm in std::string) is not ours to fix.
  target_compile_options(gtest PRIVATE -w)
  set(GTest_FOUND TRUE)
endif()
