# Branch coverage of the scanner, measured with clang's source-based
# coverage and llvm-cov. `cmake --workflow --preset coverage` builds,
# clears old profiles, runs every test (each process, death-test children
# included, writes its own profile) and prints the report.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BR2NL_COVERAGE needs clang; configure with the `coverage` preset")
endif()
find_program(LLVM_PROFDATA NAMES llvm-profdata llvm-profdata-14 REQUIRED)
find_program(LLVM_COV NAMES llvm-cov llvm-cov-14 REQUIRED)

# The test preset points LLVM_PROFILE_FILE here.
set(BR2NL_PROFILES ${PROJECT_BINARY_DIR}/profiles)

# Every program that runs scanner code: the filter, the test programs and
# the fuzz targets, whose corpus replay is a test too.
set(objects $<TARGET_FILE:br2nl_filter>)
set(dirs tests)
if(BR2NL_FUZZ)
  list(APPEND dirs fuzz)
endif()
foreach(dir IN LISTS dirs)
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND objects -object $<TARGET_FILE:${target}>)
    endif()
  endforeach()
endforeach()

add_custom_target(coverage_reset
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BR2NL_PROFILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BR2NL_PROFILES}
  COMMENT "Removing old coverage profiles")

add_custom_target(coverage_report
  COMMAND ${CMAKE_COMMAND}
          -DLLVM_PROFDATA=${LLVM_PROFDATA} -DLLVM_COV=${LLVM_COV}
          -DPROFILES=${BR2NL_PROFILES} -DOUT=${PROJECT_BINARY_DIR}/report
          -DROOT=${PROJECT_SOURCE_DIR}
          "-DOBJECTS=${objects}"
          "-DSOURCES=${PROJECT_SOURCE_DIR}/scanner\;${PROJECT_SOURCE_DIR}/block_paths\;${PROJECT_SOURCE_DIR}/buffer\;${PROJECT_SOURCE_DIR}/runtime\;${PROJECT_SOURCE_DIR}/conversion"
          -P ${CMAKE_CURRENT_LIST_DIR}/coverage_report.cmake
  VERBATIM)
