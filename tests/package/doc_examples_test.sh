#!/bin/sh
# Runs the examples that the README (its ```console blocks) and br2nl(1)
# (its EXAMPLES section) show, with the filter under test as `br2nl` on
# the path, in a directory of small files named as the examples name them.
#
# A command that shows what it writes must write exactly that, standard
# output and then standard error. A command that shows nothing must write
# nothing on standard error. A command that writes nothing on standard
# error must exit with status 0. The commands of one document run one
# after another in the same directory, so that one may use the files an
# earlier one wrote.
#
# usage: doc_examples_test.sh BR2NL README MANUAL_SOURCE
set -eu
br2nl=$1 readme=$2 manual=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/br2nl-doc-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$br2nl" "$work/bin/br2nl"
# In a cross build $br2nl is a script that runs the filter under an
# emulator, which would name it by the script's path: it takes the name
# the examples show from here instead.
export BR2NL_ARGV0=br2nl

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# The files the examples name. access.log does not grow, so following it
# would never end: `tail -f` reads it to its end instead.
make_files() (
    rm -rf "$work/files"
    mkdir "$work/files"
    cd "$work/files"
    printf '<p>First<br>second<Br>third<br />fourth<br class="x">fifth</p>\n' >page.html
    printf '<html><body>one<b' >head.html
    printf 'r>two<B' >body.html
    printf 'R>three</body></html>\n' >foot.html
    printf 'buy milk<BR>call home<br>\n' >notes.html
    printf 'GET / 200<br>\nGET /x 404 error<br>\n' >access.log
)
prelude='tail() { if [ "$1" = -f ]; then shift; fi; command tail "$@"; }
'

# Runs command $1 in the files' directory and checks it against the
# output it shows, in $work/shown.
check() {
    status=0
    (cd "$work/files" && PATH="$work/bin:$PATH" exec timeout 60 sh -c "$prelude$1") \
        </dev/null >"$work/out" 2>"$work/err" || status=$?
    if [ -s "$work/shown" ]; then
        cat "$work/out" "$work/err" | cmp -s - "$work/shown" ||
            fail "$document: \`$1\` wrote $(cat "$work/out" "$work/err"), not $(cat "$work/shown")"
    elif [ -s "$work/err" ]; then
        fail "$document: \`$1\` wrote on standard error: $(cat "$work/err")"
    fi
    [ "$status" -eq 0 ] || [ -s "$work/err" ] || fail "$document: \`$1\` exited with $status"
}

# Runs the commands of the transcript in file $1: lines that begin with
# "$ " are commands, the lines after one are what it shows.
run_transcript() {
    make_files
    command=""
    count=0
    : >"$work/shown"
    while IFS= read -r line; do
        case $line in
        '$ '*)
            [ -z "$command" ] || check "$command"
            command=${line#'$ '}
            count=$((count + 1))
            : >"$work/shown"
            ;;
        *) printf '%s\n' "$line" >>"$work/shown" ;;
        esac
    done <"$1"
    [ -z "$command" ] || check "$command"
    [ "$count" -gt 0 ] || fail "$document shows no commands"
    echo "$document: $count commands"
}

document=README.md
awk '/^```console$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$readme" >"$work/transcript"
run_transcript "$work/transcript"

# The .EX blocks of the EXAMPLES section, with roff's escapes turned back
# into the characters they print; \e last, as it makes the backslashes.
document="br2nl(1)"
awk '/^\.SH / { inside = ($0 == ".SH EXAMPLES"); next }
     inside && /^\.EE/ { example = 0 }
     inside && example
     inside && /^\.EX/ { example = 1 }' "$manual" |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\&//g' -e 's/\\e/\\/g' >"$work/transcript"
run_transcript "$work/transcript"

[ "$failures" -eq 0 ]
