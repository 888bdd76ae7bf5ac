# Merges the raw profiles in PROFILES and reports the coverage of SOURCES
# in OBJECTS: a summary per file on standard output, every branch that
# never went one of its ways in OUT/uncovered.txt, and annotated source in
# OUT/html.
file(GLOB raw_profiles ${PROFILES}/*.profraw)
if(NOT raw_profiles)
  message(FATAL_ERROR "No profiles in ${PROFILES}: run the tests of the coverage preset first")
endif()
file(MAKE_DIRECTORY ${OUT})
set(merged ${OUT}/merged.profdata)
execute_process(COMMAND ${LLVM_PROFDATA} merge -sparse ${raw_profiles} -o ${merged} COMMAND_ERROR_IS_FATAL ANY)

set(cov_args ${OBJECTS} -instr-profile=${merged} ${SOURCES})
execute_process(COMMAND ${LLVM_COV} report -show-branch-summary ${cov_args} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${LLVM_COV} show -format=html -show-branches=count -output-dir=${OUT}/html ${cov_args}
                COMMAND_ERROR_IS_FATAL ANY)

# The text view marks each branch "[True: n, False: m]"; list those with a
# zero, as file:line:column relative to ROOT.
execute_process(COMMAND ${LLVM_COV} show -show-branches=count -use-color=false ${cov_args}
                OUTPUT_VARIABLE annotated COMMAND_ERROR_IS_FATAL ANY)
# Semicolons and square brackets would confuse a CMake list.
string(REPLACE ";" "," annotated "${annotated}")
string(REPLACE "[" "<" annotated "${annotated}")
string(REPLACE "]" ">" annotated "${annotated}")
string(REPLACE "\n" ";" lines "${annotated}")
set(uncovered "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(/.+):$")
    file(RELATIVE_PATH file ${ROOT} ${CMAKE_MATCH_1})
  elseif(line MATCHES "Branch \\(([0-9]+:[0-9]+)\\): <True: ([^,]+), False: ([^>]+)>")
    if(CMAKE_MATCH_2 STREQUAL "0" OR CMAKE_MATCH_3 STREQUAL "0")
      string(APPEND uncovered "${file}:${CMAKE_MATCH_1}: True: ${CMAKE_MATCH_2}, False: ${CMAKE_MATCH_3}\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUT}/uncovered.txt "${uncovered}")
message("Branches never taken one way or the other (${OUT}/uncovered.txt):\n${uncovered}")
