# GoogleTest for the tests: the installed one, or in a cross build, where
# the installed libraries are the build machine's, one built here from the
# source that Debian's libgtest-dev ships in /usr/src/googletest. Sets
# GTest_FOUND, and makes GTest::gtest and GTest::gtest_main.
find_package(GTest QUIET)
set(br2nl_googletest_source /usr/src/googletest)
if(NOT GTest_FOUND AND CMAKE_CROSSCOMPILING AND EXISTS ${br2nl_googletest_source}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  add_subdirectory(${br2nl_googletest_source} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
  set(GTest_FOUND TRUE)
endif()
