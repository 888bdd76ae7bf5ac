# Helpers shared by the package tests that build the project afresh in a
# scratch directory. Sourced after `set -eu`, once $work, $cmake,
# $generator, $cc and $cxx are set.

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
