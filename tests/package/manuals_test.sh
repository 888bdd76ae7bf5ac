#!/bin/sh
# The manual pages render without a warning; br2nl(3) declares every
# top-level declaration and version macro of br2nl.h in its synopsis and
# describes every operation, variable and version macro; and the
# DIAGNOSTICS sections of br2nl(1) and br2nl(3) together list exactly the
# messages that the sources print.
#
# usage: manuals_test.sh DIR_WITH_BUILT_PAGES SOURCE_DIR
set -eu
docs=$1 source=$2
header=$source/include/br2nl.h

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The roff source as plain text, enough to compare names and messages.
plain() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e "s/\\\\(aq/'/g" "$@"
}

# The lines of section $2 (".SH $2" up to the next ".SH") of page $1.
section() {
    awk -v name="$2" '/^\.SH / { inside = ($0 == ".SH " name); next } inside' "$1"
}

# The messages that a DIAGNOSTICS section lists as .TP or .TQ tags.
listed_messages() {
    section "$1" DIAGNOSTICS | awk 'tag { sub(/^\.B /, ""); print } { tag = /^\.T[PQ]$/ }' | plain
}

for page in "$docs/br2nl.1" "$docs/br2nl.3"; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done

# Every declaration at the top level of the header ends a line in "(" or
# ";" after its name; field declarations are indented and do not match.
synopsis=$(section "$docs/br2nl.3" SYNOPSIS | plain)
described=$(section "$docs/br2nl.3" DESCRIPTION | plain)
names=$(sed -n 's/^[A-Za-z].*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\)[(;].*/\1/p' "$header")
[ -n "$names" ] || fail "found no declarations in $header"
for name in $names; do
    echo "$synopsis" | grep -qw "$name" || fail "br2nl(3) has no $name in its synopsis"
done
for name in $(sed -n '/^typedef/!s/^[A-Za-z].*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\)[(;].*/\1/p' "$header"); do
    echo "$described" | grep -qw "$name" || fail "br2nl(3) does not describe $name"
done
# The version macros are interface too: a host tests them in #if.
macros=$(sed -n 's/^#define \(BR2NL_VERSION_[A-Z]*\)[ (].*/\1/p' "$header")
[ -n "$macros" ] || fail "found no version macros in $header"
for name in $macros; do
    echo "$synopsis" | grep -qw "$name" || fail "br2nl(3) has no $name in its synopsis"
    echo "$described" | grep -qw "$name" || fail "br2nl(3) does not describe $name"
done

# Every message goes through yy_fatal_error() with a literal, or through
# fputs() to stderr. The sources are read as one line, so that a call
# wrapped over two lines is found too.
code=$(find "$source/scanner" "$source/block_paths" "$source/buffer" "$source/runtime" "$source/conversion" "$source/filter" "$source/support" -name '*.cpp' -o -name '*.h' |
    sort | xargs cat | tr '\n' ' ')
fatal_messages=$(printf '%s\n' "$code" | grep -o 'yy_fatal_error([[:space:]]*"[^"]*")' | sed 's/^[^"]*"//; s/")$//')
fputs_messages=$(printf '%s\n' "$code" | grep -o 'fputs([[:space:]]*"[^"]*\\n"[[:space:]]*,[[:space:]]*stderr)' |
    sed 's/^[^"]*"//; s/\\n".*$//')
calls=$(printf '%s\n' "$code" | grep -o 'yy_fatal_error(' | wc -l)
definitions=$(printf '%s\n' "$code" | grep -o 'yy_fatal_error(const' | wc -l)
[ "$(echo "$fatal_messages" | wc -l)" -eq $((calls - definitions)) ] ||
    fail "a call of yy_fatal_error() does not pass a string literal"
printed=$(printf '%s\n%s\n' "$fatal_messages" "$fputs_messages" | sed '/^$/d' | sort -u)

listed=$(listed_messages "$docs/br2nl.1"; listed_messages "$docs/br2nl.3")
unlisted=$(echo "$printed" | while IFS= read -r message; do
    echo "$listed" | grep -qxF "$message" || echo "$message"
done)
unknown=$(echo "$listed" | sort -u | while IFS= read -r message; do
    echo "$printed" | grep -qxF "$message" || echo "$message"
done)
[ -z "$unlisted" ] || fail "messages missing from DIAGNOSTICS: $unlisted"
[ -z "$unknown" ] || fail "messages in DIAGNOSTICS that nothing prints: $unknown"

[ "$failures" -eq 0 ] || exit 1
echo "br2nl(1) and br2nl(3) cover $(echo "$names" | wc -w) declarations and $(echo "$printed" | wc -l) messages"
