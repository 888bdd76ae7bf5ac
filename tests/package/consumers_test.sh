#!/bin/sh
# Installs a fresh build of the project into a temporary prefix, moves the
# prefix elsewhere, and builds the three example hosts in each of the ways
# the README gives: find_package against the moved prefix (br2nl::shared
# too), add_subdirectory of the source tree, and cc with pkg-config, shared
# and static. Every copy of the hosts must produce the expected output;
# the host that only converts links with no yywrap() anywhere. Last, a
# program loads libbr2nl.so with dlopen(RTLD_NOW).
#
# The project is built afresh, without its tests, so that flags of the
# build under test (a sanitizer, say) do not reach the example hosts.
#
# usage: consumers_test.sh SOURCE_DIR VERSION CMAKE GENERATOR CC CXX
set -eu
. "$(dirname "$0")/build_helpers.sh"

needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

# Runs the hosts in directory $1 and compares what they write.
check_hosts() {
    check_scan_string "$1/scan_string"
    check_chain_files "$1"
    check_convert_file "$1"
}

check_chain_files() {
    # The tag split between the two files is not a tag; the missing file
    # and the directory are reported and skipped.
    status=0
    "$1/chain_files" "$work/part1" "$work/missing" "$work" "$work/part2" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "$1/chain_files exited with $status, not 1"
    printf 'one\ntwo<br>three\n' >"$work/expected"
    cmp -s "$work/out" "$work/expected" || fail "$1/chain_files wrote: $(cat "$work/out")"
    printf 'chain_files: %s: %s\n' "$work/missing" "No such file or directory" "$work" "Is a directory" >"$work/expected"
    cmp -s "$work/err" "$work/expected" || fail "$1/chain_files reported: $(cat "$work/err")"
}

check_convert_file() {
    printf 'one<br>two<BR>three<Br><b' >"$work/page"
    "$1/convert_file" "$work/page" || fail "$1/convert_file exited with $?"
    printf 'one\ntwo\nthree<Br><b' >"$work/expected"
    cmp -s "$work/page" "$work/expected" || fail "$1/convert_file left: $(cat "$work/page")"
}
printf 'one<br>two<b' >"$work/part1"
printf 'r>three<BR>' >"$work/part2"

# Install, and move the installed tree: nothing in it may name a path of
# this build.
configure -S "$source" -B "$work/build" -DBUILD_TESTING=OFF
quietly "$cmake" --build "$work/build" -j2
quietly "$cmake" --install "$work/build" --prefix "$work/installed"
mv "$work/installed" "$work/prefix"
prefix=$work/prefix

for file in bin/br2nl include/br2nl.h lib/libbr2nl.a lib/libbr2nl_support.a "lib/libbr2nl_yywrap.so.$version" \
    lib/cmake/br2nl/br2nlConfig.cmake lib/cmake/br2nl/br2nlConfigVersion.cmake \
    lib/pkgconfig/br2nl.pc share/man/man1/br2nl.1 share/man/man3/br2nl.3 \
    share/doc/br2nl/examples/CMakeLists.txt share/doc/br2nl/copyright; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ "$(readlink "$prefix/lib/libbr2nl.so")" = "libbr2nl.so.${version%%.*}" ] &&
    [ "$(readlink "$prefix/lib/libbr2nl.so.${version%%.*}")" = "libbr2nl.so.$version" ] &&
    [ -f "$prefix/lib/libbr2nl.so.$version" ] || fail "libbr2nl.so is not installed as a symlink chain"
named=$(grep -rIl -e "$work" -e "$source" "$prefix" || true)
[ -z "$named" ] || fail "installed files name a path of the build: $named"

grep -q "PACKAGE_VERSION \"$version\"" "$prefix/lib/cmake/br2nl/br2nlConfigVersion.cmake" ||
    fail "br2nlConfigVersion.cmake does not record $version"
for page in man1/br2nl.1 man3/br2nl.3; do
    grep -q "^\.TH .*\"br2nl $version\"" "$prefix/share/man/$page" || fail "$page does not record $version"
done

# find_package, as a project of its own would use the installed package.
configure -S "$source/examples" -B "$work/find" -DCMAKE_PREFIX_PATH="$prefix"
quietly "$cmake" --build "$work/find" -j2
check_hosts "$work/find"

# The shared scanner through its CMake target: a host of the conversion
# calls alone needs no yywrap(), and a host's own yywrap() still wins over
# the library's default (chain_files goes on to the next file only through
# its own).
mkdir "$work/shared-target"
cat >"$work/shared-target/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(br2nl_shared_consumer LANGUAGES C)
find_package(br2nl $version CONFIG REQUIRED)
foreach(host IN ITEMS chain_files convert_file)
  add_executable(\${host} "$source/examples/\${host}.c")
  target_link_libraries(\${host} PRIVATE br2nl::shared)
endforeach()
CMAKE
configure -S "$work/shared-target" -B "$work/shared-target/build" -DCMAKE_PREFIX_PATH="$prefix"
quietly "$cmake" --build "$work/shared-target/build" -j2
needed "$work/shared-target/build/convert_file" | grep -qx "libbr2nl.so.${version%%.*}" ||
    fail "a host linked with br2nl::shared does not load libbr2nl.so.${version%%.*}"
check_chain_files "$work/shared-target/build"
check_convert_file "$work/shared-target/build"

# add_subdirectory of the source tree, with no installed package at all.
mkdir "$work/super"
cat >"$work/super/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(br2nl_consumer LANGUAGES C)
add_subdirectory("$source" br2nl)
add_subdirectory("$source/examples" examples)
CMAKE
configure -S "$work/super" -B "$work/super/build"
# The including project gets the libraries, not the benchmarks or tests.
for dir in bench tests; do
    [ ! -e "$work/super/build/br2nl/$dir" ] || fail "add_subdirectory adds br2nl's $dir/"
done
quietly "$cmake" --build "$work/super/build" -j2 --target scan_string chain_files convert_file
check_hosts "$work/super/build/examples"

# pkg-config and cc alone, linked in the three ways the README gives.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
unset LD_LIBRARY_PATH
[ "$(pkg-config --modversion br2nl)" = "$version" ] || fail "br2nl.pc does not record $version"
cflags=$(pkg-config --cflags br2nl)
libdir=$(pkg-config --variable=libdir br2nl)

# Builds the hosts into directory $1 with the scanner's link flags $2 and
# the support library's $3, each split into words. Only scan_string takes
# the support library: chain_files has a yywrap() of its own, and
# convert_file, which converts without the scanner, needs none.
build_with_cc() {
    mkdir "$1"
    # shellcheck disable=SC2086
    quietly "$cc" -std=c99 -Wall -Werror -o "$1/scan_string" "$source/examples/scan_string.c" $cflags $2 $3
    # shellcheck disable=SC2086
    quietly "$cc" -std=c99 -Wall -Werror -o "$1/chain_files" "$source/examples/chain_files.c" $cflags $2
    # shellcheck disable=SC2086
    quietly "$cc" -std=c99 -Wall -Werror -o "$1/convert_file" "$source/examples/convert_file.c" $cflags $2
}

# -lbr2nl takes the shared library, which the host finds through its rpath.
build_with_cc "$work/pc-shared" "$(pkg-config --libs br2nl) -Wl,-rpath,$libdir" -lbr2nl_support
needed "$work/pc-shared/chain_files" | grep -qx "libbr2nl.so.${version%%.*}" ||
    fail "a host built with pkg-config --libs does not load libbr2nl.so.${version%%.*}"
check_hosts "$work/pc-shared"

# pkg-config --static and cc -static: a program that loads nothing.
build_with_cc "$work/pc-static" "-static $(pkg-config --static --libs br2nl)" -lbr2nl_support
[ -z "$(needed "$work/pc-static/chain_files")" ] || fail "a host built with cc -static loads libraries"
check_hosts "$work/pc-static"

# The scanner's archive named in place of -lbr2nl, as br2nl::br2nl links it.
build_with_cc "$work/pc-archive" "$libdir/libbr2nl.a" "$libdir/libbr2nl_support.a"
needed "$work/pc-archive/chain_files" | grep -q libbr2nl && fail "a host built with libbr2nl.a loads libbr2nl.so"
check_hosts "$work/pc-archive"

# A yywrap() of the host's own in a library of its own (chain_hook.c),
# linked after the scanner as libraries are linked: the hook, not a
# default, must end each input of chained_host.c, from the archives and
# from the shared libraries, whether the linker drops the libraries the
# program calls nothing in (--as-needed) or not.
c_host=$source/tests/c_host
mkdir "$work/hooks" "$work/hooks/static" "$work/hooks/shared"
quietly "$cc" -std=c99 -fPIC -c -o "$work/hooks/chain_hook.o" "$c_host/chain_hook.c" $cflags
quietly ar rc "$work/hooks/static/libhooks.a" "$work/hooks/chain_hook.o"
quietly "$cc" -shared -o "$work/hooks/shared/libhooks.so" "$work/hooks/chain_hook.o"
# Links chained_host with the flags $2... into $work/hooks/$1.
link_chained() {
    host=$work/hooks/$1
    shift
    "$cc" -std=c99 -o "$host" "$c_host/chained_host.c" $cflags "$@" >"$work/log" 2>&1
}
hooks_rpath=-Wl,-rpath,$libdir:$work/hooks/shared
for as_needed in --as-needed --no-as-needed; do
    # shellcheck disable=SC2086
    quietly link_chained "shared$as_needed" -Wl,$as_needed $(pkg-config --libs br2nl) \
        -L"$work/hooks/shared" -lhooks "$hooks_rpath"
    "$work/hooks/shared$as_needed" || fail "-lbr2nl -lhooks (-Wl,$as_needed) did not call the host's yywrap()"
done
quietly link_chained archives "$libdir/libbr2nl.a" "$work/hooks/static/libhooks.a"
"$work/hooks/archives" || fail "libbr2nl.a libhooks.a did not call the host's yywrap()"
# shellcheck disable=SC2086
quietly link_chained all-static -static $(pkg-config --static --libs br2nl) -L"$work/hooks/static" -lhooks
"$work/hooks/all-static" || fail "-static -lbr2nl -lhooks did not call the host's yywrap()"
# A shared library before -lbr2nl is searched before anything calls
# yywrap(): without --as-needed it still wins, with it the linker drops it
# and the program gets the default, as br2nl(3) says.
# shellcheck disable=SC2086
quietly link_chained before-shared -Wl,--no-as-needed -L"$work/hooks/shared" -lhooks \
    $(pkg-config --libs br2nl) "$hooks_rpath"
"$work/hooks/before-shared" || fail "-lhooks -lbr2nl (-Wl,--no-as-needed) did not call the host's yywrap()"
# shellcheck disable=SC2086
quietly link_chained before-shared-dropped -Wl,--as-needed -L"$work/hooks/shared" -lhooks \
    $(pkg-config --libs br2nl) "$hooks_rpath"
! "$work/hooks/before-shared-dropped" 2>"$work/err" || fail "-Wl,--as-needed -lhooks -lbr2nl kept the hook: update br2nl(3)"
grep -q 'wrote "one$' "$work/err" || fail "-Wl,--as-needed -lhooks -lbr2nl: $(cat "$work/err")"
# An archive before the scanner's is searched before anything calls
# yywrap(): the link fails, rather than take a default.
! link_chained before-archives "$work/hooks/static/libhooks.a" "$libdir/libbr2nl.a" ||
    fail "libhooks.a libbr2nl.a linked"
grep -q "undefined reference to .yywrap" "$work/log" || fail "libhooks.a libbr2nl.a failed otherwise: $(cat "$work/log")"

# A program that loads the shared library at run time, resolving every
# symbol at once.
quietly "$cc" -std=c99 -Wall -Werror -o "$work/dlopen_host" "$(dirname "$0")/dlopen_host.c" -ldl
"$work/dlopen_host" "$libdir/libbr2nl.so" || fail "dlopen(libbr2nl.so, RTLD_NOW) failed"

echo "the examples build and run through find_package, add_subdirectory and pkg-config; dlopen loads libbr2nl.so"
