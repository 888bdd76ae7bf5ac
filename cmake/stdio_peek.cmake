# Chooses how partial reads see what a stream holds (buffer/stdio_peek.cpp)
# by what the C library provides, and sets br2nl_stdio_peek to the macro
# that selects it. Each is checked for itself: a macro that names the C
# library proves nothing (uClibc-ng defines __GLIBC__ without glibc's FILE).
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)

# glibc's FILE, with the read pointers its getc_unlocked() uses.
check_cxx_source_compiles([[
#include <cstdio>
int main() { std::FILE* f = stdin; return static_cast<int>(f->_IO_read_end - f->_IO_read_ptr); }
]] BR2NL_HAVE_FILE_READ_POINTERS)
# musl's count of a stream's unread bytes.
check_cxx_symbol_exists(__freadahead "stdio.h;stdio_ext.h" BR2NL_HAVE_FREADAHEAD)
# Any C library: the bytes waiting at a descriptor, asked of the kernel.
check_cxx_symbol_exists(FIONREAD sys/ioctl.h BR2NL_HAVE_FIONREAD)

if(BR2NL_HAVE_FILE_READ_POINTERS)
  set(br2nl_stdio_peek BR2NL_STDIO_PEEK_FILE_FIELDS)
elseif(BR2NL_HAVE_FREADAHEAD)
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
