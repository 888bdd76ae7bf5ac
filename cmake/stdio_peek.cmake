# Chooses how partial reads see what a stream holds (buffer/stdio_peek.cpp)
# by what the C library provides, and sets br2nl_stdio_peek to the macro
# that selects it. Each is checked for itself: a macro that names the C
# library proves nothing (uClibc-ng defines __GLIBC__ without glibc's FILE).
#
# The ways that look inside stdio are checked by running the code itself on
# a stream in every state it counts (stdio_peek_check.cpp), so that a FILE
# with other fields, or fields or flags that mean something else, is not
# taken for glibc's. A cross build without an emulator cannot run the
# check, and takes the descriptor's count, which needs no knowledge of FILE.
include(CheckCXXSymbolExists)

# Sets result_var to TRUE when stdio_peek_check.cpp compiled with `way`
# runs and finds every count right.
function(br2nl_check_stdio_peek way result_var)
  if(DEFINED ${result_var})
    return()
  endif()
  try_run(run_result compile_result
    ${CMAKE_BINARY_DIR}/CMakeFiles/br2nl_stdio_peek_check
    ${CMAKE_CURRENT_LIST_DIR}/stdio_peek_check.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
    COMPILE_DEFINITIONS -D${way}
    COMPILE_OUTPUT_VARIABLE compile_output
    RUN_OUTPUT_VARIABLE run_output)
  if(compile_result AND "${run_result}" STREQUAL "0")
    set(works TRUE)
  else()
    set(works FALSE)
    if(NOT compile_result)
      set(why "does not compile")
    else()
      set(why "counts wrongly (${run_result}): ${run_output}")
    endif()
    message(STATUS "Partial reads through ${way}: ${why}")
  endif()
  set(${result_var} ${works} CACHE INTERNAL "${way} runs right")
endfunction()

if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  # glibc's FILE, with the read pointers its getc_unlocked() uses.
  br2nl_check_stdio_peek(BR2NL_STDIO_PEEK_FILE_FIELDS BR2NL_FILE_FIELDS_COUNT_RIGHT)
  # musl's count of a stream's unread bytes.
  if(NOT BR2NL_FILE_FIELDS_COUNT_RIGHT)
    br2nl_check_stdio_peek(BR2NL_STDIO_PEEK_FREADAHEAD BR2NL_FREADAHEAD_COUNTS_RIGHT)
  endif()
endif()
# Any C library: the bytes waiting at a descriptor, asked of the kernel.
check_cxx_symbol_exists(FIONREAD sys/ioctl.h BR2NL_HAVE_FIONREAD)

if(BR2NL_FILE_FIELDS_COUNT_RIGHT)
  set(br2nl_stdio_peek BR2NL_STDIO_PEEK_FILE_FIELDS)
elseif(BR2NL_FREADAHEAD_COUNTS_RIGHT)
  set(br2nl_stdio_peek BR2NL_STDIO_PEEK_FREADAHEAD)
elseif(BR2NL_HAVE_FIONREAD)
  set(br2nl_stdio_peek BR2NL_STDIO_PEEK_DESCRIPTOR)
else()
  # Without any of them a partial read could not tell whether it would
  # wait, and `tail -f log | br2nl` would hold lines back.
  message(FATAL_ERROR "This C library shows neither a stream's buffer (glibc's FILE, musl's "
    "__freadahead) nor the bytes waiting at a descriptor (FIONREAD): partial reads cannot work.")
endif()
message(STATUS "Partial reads see a stream through: ${br2nl_stdio_peek}")
