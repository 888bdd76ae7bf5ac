# A build against musl instead of glibc, with Debian's musl-tools, on the
# machine's own processor (so nothing here is a cross build).
#
# C is compiled and linked by musl-gcc. The scanner's C++ needs no C++
# runtime, only headers, so g++ compiles it against musl's C headers with
# libstdc++'s headers in front of them, and musl-gcc links it: no glibc
# header or library comes in. libstdc++'s configuration header asks
# __GLIBC_PREREQ(), which musl does not define; 0 answers "not glibc".
# GoogleTest and Google Benchmark are built for glibc, so the tests that
# need them are not built here (BR2NL_TEST_C_HOSTS_ONLY).
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)

execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND g++ -dumpmachine OUTPUT_VARIABLE gcc_target OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND g++ -print-file-name=include OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "-.*" "" musl_arch "${gcc_target}")
set(musl_include /usr/include/${musl_arch}-linux-musl)
if(NOT EXISTS ${musl_include}/stdio.h)
  message(FATAL_ERROR "musl's headers are not in ${musl_include} (Debian: musl-dev)")
endif()

set(CMAKE_CXX_FLAGS_INIT "-nostdinc \
-isystem /usr/include/c++/${gcc_version} \
-isystem /usr/include/${gcc_target}/c++/${gcc_version} \
-isystem /usr/include/c++/${gcc_version}/backward \
-isystem ${gcc_include} \
-isystem ${musl_include} \
'-D__GLIBC_PREREQ(major,minor)=0'")

set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_C_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
  "<CMAKE_C_COMPILER> <CMAKE_SHARED_LIBRARY_CXX_FLAGS> <LANGUAGE_COMPILE_FLAGS> <LINK_FLAGS> <CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS> <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
