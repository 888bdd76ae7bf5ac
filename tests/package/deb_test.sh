#!/bin/sh
# Makes the Debian package from a fresh build of the project, unpacks it
# into a temporary directory (nothing is installed on this machine), and
# uses the unpacked tree as the package's users would: runs br2nl, and
# builds an example against it with find_package and with pkg-config.
# lintian must report no error, and no warning but the ones kept below.
#
# The project is built afresh, without its tests, so that flags of the
# build under test (a sanitizer, say) do not reach the package.
#
# usage: deb_test.sh SOURCE_DIR VERSION CMAKE GENERATOR CC CXX
set -eu
. "$(dirname "$0")/build_helpers.sh"

# The prefix /usr, as the README gives it for a package, puts the
# libraries in Debian's multiarch directory.
configure -S "$source" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
quietly "$cmake" --build "$work/build" -j2 --target package
deb=$work/build/br2nl_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "the package target made no $(basename "$deb")"

# dpkg-shlibdeps finds that the binaries need the C library, and nothing
# else: the scanner needs no C++ runtime.
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
"libc6 (>= "*")") ;;
*) fail "Depends is '$depends', not the C library alone" ;;
esac

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
libdir=$usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in bin/br2nl include/br2nl.h share/man/man1/br2nl.1.gz share/man/man3/br2nl.3.gz \
    share/doc/br2nl/copyright share/doc/br2nl/changelog.gz share/doc/br2nl/examples/scan_string.c; do
    [ -f "$usr/$file" ] || fail "the package has no /usr/$file"
done
for file in libbr2nl.a libbr2nl_support.a "libbr2nl.so.$version" cmake/br2nl/br2nlConfig.cmake \
    pkgconfig/br2nl.pc; do
    [ -f "$libdir/$file" ] || fail "the package has no $file in the multiarch directory"
done

printf 'one<br>two<BR>three <Br>\n' | "$usr/bin/br2nl" >"$work/out" || fail "br2nl exited with $?"
printf 'one\ntwo\nthree <Br>\n' >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "br2nl wrote: $(cat "$work/out")"

# find_package, with the examples as the package installs them.
configure -S "$usr/share/doc/br2nl/examples" -B "$work/find" -DCMAKE_PREFIX_PATH="$usr"
quietly "$cmake" --build "$work/find" -j2 --target scan_string
check_scan_string "$work/find/scan_string"

# pkg-config and cc; the host loads the package's libbr2nl.so.
PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
[ "$(pkg-config --modversion br2nl)" = "$version" ] || fail "br2nl.pc does not record $version"
# shellcheck disable=SC2046
quietly "$cc" -std=c99 -Wall -Werror -o "$work/scan_string" "$usr/share/doc/br2nl/examples/scan_string.c" \
    $(pkg-config --cflags --libs br2nl) -lbr2nl_support
LD_LIBRARY_PATH=$libdir check_scan_string "$work/scan_string"

# Warnings kept, each for a reason:
# - package-name-doesnt-match-sonames, link-to-shared-library-in-wrong-package:
#   Debian's own packaging splits a library into libbr2nl0 (the shared
#   library), libbr2nl-dev (header, archives, libbr2nl.so, package files)
#   and the program; this is the one package that a user installs for all.
# - maintscript-calls-ldconfig: CPack of CMake 3.25 writes a postinst and a
#   postrm that run ldconfig, and cannot be told not to; the ldconfig
#   trigger that the package declares makes the calls redundant, not wrong.
kept=package-name-doesnt-match-sonames,link-to-shared-library-in-wrong-package,maintscript-calls-ldconfig
lintian --fail-on error,warning --suppress-tags "$kept" "$deb" >"$work/lintian" 2>&1 || {
    cat "$work/lintian" >&2
    fail "lintian finds errors or new warnings in $(basename "$deb")"
}

echo "$(basename "$deb") unpacks, runs, and builds hosts through find_package and pkg-config"
