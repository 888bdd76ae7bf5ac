#!/bin/sh
# The configuration takes glibc's FILE fields for partial reads only where
# the code that reads them counts right. A copy of that code altered as a
# C library with another FILE would make it wrong (a flag of another value,
# a field of another name) must make the configuration choose another way;
# the unaltered copy must be chosen as it is in this build.
#
# usage: stdio_peek_choice_test.sh SOURCE_DIR CMAKE GENERATOR CXX EXPECTED
set -eu
source=$1 cmake=$2 generator=$3 cxx=$4 expected=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/br2nl-stdio-peek.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Configures a project of the check alone, from a copy of the code changed
# by the sed script $2, and prints the way it chose.
chosen() {
    dir=$work/$1
    mkdir -p "$dir/cmake" "$dir/buffer"
    cp "$source/cmake/stdio_peek.cmake" "$source/cmake/stdio_peek_check.cpp" "$dir/cmake/"
    cp "$source/buffer/stdio_peek.h" "$dir/buffer/"
    sed "$2" "$source/buffer/stdio_peek.cpp" >"$dir/buffer/stdio_peek.cpp"
    cat >"$dir/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(stdio_peek_choice LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
include(cmake/stdio_peek.cmake)
CMAKE
    "$cmake" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -S "$dir" -B "$dir/build" >"$dir/log" 2>&1 ||
        { cat "$dir/log" >&2; fail "$1: the configuration failed"; }
    sed -n 's/^-- Partial reads see a stream through: //p' "$dir/log"
}

way=$(chosen unaltered '')
[ "$way" = "$expected" ] || fail "the unaltered code: chose '$way', not $expected"

if [ "$expected" = BR2NL_STDIO_PEEK_FILE_FIELDS ]; then
    grep -q 'GLIBC_IN_BACKUP = 0x100;' "$source/buffer/stdio_peek.cpp" &&
        grep -q '_IO_save_end - stream->_IO_save_base' "$source/buffer/stdio_peek.cpp" ||
        fail "buffer/stdio_peek.cpp no longer has the lines this test alters"
    for case in 'another-flag s/GLIBC_IN_BACKUP = 0x100;/GLIBC_IN_BACKUP = 0x200;/' \
        'another-field s/_IO_save_end - stream->_IO_save_base/_IO_save_limit - stream->_IO_save_base/'; do
        name=${case%% *}
        way=$(chosen "$name" "${case#* }")
        [ "$way" = BR2NL_STDIO_PEEK_DESCRIPTOR ] || fail "$name: chose '$way', not the descriptor's count"
    done
fi
echo "the configuration chose $expected, and the descriptor's count for a FILE that differs"
