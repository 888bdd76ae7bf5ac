#!/bin/sh
# Runs every test of br2nl: each workflow of CMakePresets.json named below,
# one after another, stopping at the first that fails. On Debian it first
# installs the packages they need that are missing, when it may (as root,
# or through sudo without a password); otherwise it says what to install
# and stops.
#
#   tools/test_all.sh              every workflow (about 30 minutes on 2 cores)
#   tools/test_all.sh release asan only the workflows named
set -eu
cd "$(dirname "$0")/.."

# The workflows, in the order they run: the quick, common failures first.
workflows="release asan fuzz musl aarch64 tsan scaling python"

packages="cmake g++ make libgtest-dev"
# The package tests build hosts with pkg-config and check the manual pages
# with groff; the fuzz workflow needs clang and its sanitizer runtimes.
packages="$packages pkg-config groff-base clang libclang-rt-14-dev"
# Every C and C++ file is checked against .clang-format first.
packages="$packages clang-format"
# The micro-benchmarks are built (not run) with every test build.
packages="$packages libbenchmark-dev"
# The package test makes the Debian package (dpkg-shlibdeps and file find
# its dependencies) and checks it with lintian.
packages="$packages dpkg-dev file lintian"
# The scaling workflow: GNU parallel (rsync sends it files to other hosts)
# and Dask, which runs with Debian's python3.
packages="$packages parallel rsync python3-dask python3-distributed"
# The python workflow builds the package against Python's headers, tests
# it with pytest and hypothesis (NumPy and pandas for the columns) and
# installs it with pip into a virtual environment.
packages="$packages python3-dev python3-pytest python3-hypothesis python3-numpy python3-pandas"
packages="$packages python3-setuptools python3-pip python3-venv"
# The musl workflow builds with musl-gcc; the aarch64 workflow cross-builds,
# runs the tests under qemu-user and builds GoogleTest from the source that
# libgtest-dev ships.
packages="$packages musl-tools g++-aarch64-linux-gnu qemu-user"
# The tests of -i set access control lists, extended attributes and a file
# capability on files, and read them back, with the system's own tools.
packages="$packages acl attr libcap2-bin"

[ "$#" -eq 0 ] || workflows=$*

missing=""
if command -v dpkg-query >/dev/null; then
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
else
    echo "test_all.sh: not a Debian system; the workflows need the equivalents of:" >&2
    echo "  $packages" >&2
fi
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        as_root="sudo"
    else
        echo "test_all.sh: missing Debian packages; install them as root, then run this again:" >&2
        echo "  apt-get install$missing" >&2
        exit 1
    fi
    echo "test_all.sh: installing$missing"
    $as_root apt-get update
    # shellcheck disable=SC2086
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# The format is checked with every run, before the first build: a file
# formatted otherwise fails at once, whichever workflows are asked for.
echo "test_all.sh: format"
tools/check_format.sh

for workflow in $workflows; do
    echo "test_all.sh: workflow $workflow"
    cmake --workflow --preset "$workflow"
done
echo "test_all.sh: passed: $workflows"
