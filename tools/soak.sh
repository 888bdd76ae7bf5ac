#!/bin/sh
# The soak run, too long for CI: 5 GiB of generated tag soup (more than
# 2^32 bytes, so that a 32-bit byte counter would wrap) through the filter,
# compared by checksum with sed doing the same replacement, with the
# filter's peak resident memory; then the filter under valgrind's memcheck
# on a few MB, which must report no error and no leak.
#
#   cmake --workflow --preset release && tools/soak.sh [FILTER]
#
# FILTER defaults to build/release/br2nl. SOAK_BYTES overrides the size.
set -eu
filter=${1:-build/release/br2nl}
bytes=${SOAK_BYTES:-5368709120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One block of soup: both tags, their prefixes and near misses, NULs and
# high bytes. Its odd length (2^20 + 3) moves the tags across the filter's
# 8192-byte reads from one repetition to the next; it ends in a newline, so
# no tag spans two repetitions.
python3 - "$work/block" <<'PY'
import random, sys
rng = random.Random(1)
pieces = [b"<br>", b"<BR>", b"<Br>", b"<b", b"<B", b"<BR", b"<br", b"<", b"r>",
          b">", b"x", b"\n", b"<br >", b"\xff", b"\x80", b"\x00", b"text "]
size = (1 << 20) + 3
block = bytearray()
while len(block) < size - 1:
    block += rng.choice(pieces)
del block[size - 1:]
block += b"\n"
open(sys.argv[1], "wb").write(block)
PY

soup() {
    while cat "$work/block"; do :; done | head -c "$1"
}

echo "soak: $bytes bytes through $filter"
soup "$bytes" | LC_ALL=C sed 's/<br>/\n/g; s/<BR>/\n/g' | sha256sum > "$work/want" &
soup "$bytes" | /usr/bin/time -v -o "$work/time" "$filter" | sha256sum > "$work/got"
wait
grep -E 'Exit status|Maximum resident|Elapsed' "$work/time"
echo "filter: $(cat "$work/got")"
echo "sed:    $(cat "$work/want")"
grep -q 'Exit status: 0' "$work/time"
cmp -s "$work/got" "$work/want" || { echo "soak: output differs from the reference" >&2; exit 1; }

echo "memcheck: 4 MiB through $filter"
soup 4194304 > "$work/input"
valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
    "$filter" < "$work/input" > /dev/null
echo "soak: passed"
