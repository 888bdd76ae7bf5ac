#!/bin/sh
# Makes python3-br2nl from a fresh build of the project, checks it beside
# the library's package (same version, lintian as clean), installs it on
# this machine with apt-get as a user does, imports it with Debian's
# python3 from outside the source tree, and removes it again. As root
# (CI's tests are); skipped otherwise, and refused where python3-br2nl is
# installed already, which the test would replace.
#
# usage: python_deb_test.sh SOURCE_DIR VERSION CMAKE GENERATOR CC CXX
set -eu
. "$(dirname "$0")/build_helpers.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a Debian package needs root"
    exit 77
fi
installed() {
    dpkg-query -W -f='${Status}' python3-br2nl 2>/dev/null | grep -q "install ok installed"
}
installed && fail "python3-br2nl is installed on this machine already; the test would replace it"

configure -S "$source" -B "$work/build" -DBUILD_TESTING=OFF -DBR2NL_PYTHON=ON -DCMAKE_INSTALL_PREFIX=/usr
quietly "$cmake" --build "$work/build" -j2 --target package
arch=$(dpkg --print-architecture)
deb=$work/build/python3-br2nl_${version}_$arch.deb
[ -f "$deb" ] || fail "the package target made no $(basename "$deb")"
[ -f "$work/build/br2nl_${version}_$arch.deb" ] || fail "the library's package is not made beside it"

# The module is built for Debian's python3 of this minor version, and
# needs nothing else but the C library.
minor=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
"python3 (>= $minor~), python3 (<< "*"), libc6 (>= "*")") ;;
*) fail "Depends is '$depends', not python3 $minor and the C library" ;;
esac

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || {
    cat "$work/lintian" >&2
    fail "lintian finds errors or warnings in $(basename "$deb")"
}

# Whatever happens from here, the package goes again. dpkg's lock may be
# held a while by another apt-get on this machine.
apt() {
    quietly env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=300 "$@"
}
trap 'installed && apt purge python3-br2nl; rm -rf "$work"' EXIT
apt install "$deb"

printed=$(cd / && /usr/bin/python3 -c 'import br2nl; print(br2nl.__file__); print(br2nl.convert(b"a<br>b"))')
expected="/usr/lib/python3/dist-packages/br2nl/__init__.py
b'a\\nb'"
[ "$printed" = "$expected" ] || fail "Debian's python3 printed: $printed"

apt purge python3-br2nl
[ ! -e /usr/lib/python3/dist-packages/br2nl ] || fail "removing the package left /usr/lib/python3/dist-packages/br2nl"
echo "$(basename "$deb") installs, imports with Debian's python3, and removes cleanly"
