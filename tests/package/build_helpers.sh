# What the package tests that build the project afresh share. Sourced
# right after `set -eu`; reads the test's own arguments,
#   SOURCE_DIR VERSION CMAKE GENERATOR CC CXX,
# and gives it a scratch directory $work that goes when it exits.

source=$1 version=$2 cmake=$3 generator=$4 cc=$5 cxx=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/br2nl-$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command quietly, showing its output only when it fails.
quietly() {
    "$@" >"$work/log" 2>&1 || {
        cat "$work/log" >&2
        fail "$*"
    }
}

configure() {
    quietly "$cmake" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@"
}

# Runs the example host scan_string at $1 and compares what it writes.
check_scan_string() {
    "$1" 'a<br>b<BR>c<Br>' >"$work/out" || fail "$1 exited with $?"
    printf 'a\nb\nc<Br>\n' >"$work/expected"
    cmp -s "$work/out" "$work/expected" || fail "$1 wrote: $(cat "$work/out")"
}
