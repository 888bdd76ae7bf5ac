#!/bin/sh
# The shared scanner exports exactly the names that br2nl.h marks BR2NL_API
# but yywrap, which it calls and the default it loads defines,
# carries the soname of its major version, and needs nothing from the C++
# runtime, so that a C host linked with cc can load it.
#
# usage: exports_test.sh LIBRARY HEADER VERSION MAJOR
set -eu
library=$1 header=$2 version=$3 major=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(basename "$library")" = "libbr2nl.so.$version" ] || fail "library file is $(basename "$library")"
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libbr2nl.so.$major" ] || fail "soname is '$soname', not libbr2nl.so.$major"

# One declaration per line: the name is the identifier in front of "(" or ";".
public=$(sed -n 's/^BR2NL_API .*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\)[(;].*/\1/p' "$header" | sort)
declared=$(grep -c '^BR2NL_API ' "$header")
[ "$(echo "$public" | wc -l)" -eq "$declared" ] || fail "could not read a name from every BR2NL_API line of $header"

# Names with two leading underscores belong to the compiler and its
# instrumentation (a sanitizer build adds some), never to this project.
exports_of() {
    nm -D --defined-only "$1" | awk '{ print $NF }' | grep -v '^__' | sort
}
# yywrap() is the host's: the library calls it, and the default it loads
# (libbr2nl_yywrap.so) defines it and nothing else.
exported=$(exports_of "$library")
if [ "$exported" != "$(echo "$public" | grep -vx yywrap)" ]; then
    echo "exported:" >&2
    echo "$exported" >&2
    fail "the exports differ from the BR2NL_API declarations of $header, yywrap aside"
fi
nm -D --undefined-only "$library" | grep -qw yywrap || fail "the library does not call yywrap() through the loader"
readelf -d "$library" | grep NEEDED | grep -qF "[libbr2nl_yywrap.so.$major]" ||
    fail "the library does not load libbr2nl_yywrap.so.$major"
[ "$(exports_of "$(dirname "$library")/libbr2nl_yywrap.so.$major")" = yywrap ] ||
    fail "libbr2nl_yywrap.so.$major exports more than yywrap"

# __cxa_finalize and __cxa_atexit come from the C library; the rest of
# these prefixes from libstdc++.
runtime=$(nm -D --undefined-only "$library" | awk '{ print $NF }' |
    grep -E '^(_Z|__cxa_|__gxx_)' | grep -Ev '^__cxa_(finalize|atexit)' || true)
[ -z "$runtime" ] || fail "needs the C++ runtime: $runtime"
if readelf -d "$library" | grep NEEDED | grep -E 'libstdc\+\+|libgcc_s'; then
    fail "links a C++ runtime library"
fi
echo "exports of $(basename "$library") match $(basename "$header")"
