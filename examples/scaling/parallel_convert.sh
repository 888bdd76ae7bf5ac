#!/bin/sh
# br2nl on every core with GNU parallel, or on several machines (-S).
#
#   parallel_convert.sh [--html] FILE OUT [PARALLEL_OPTION...]
#     one file, in blocks of 64 MiB that end behind a newline, converted
#     side by side and written out in order (-k)
#   parallel_convert.sh [--html] DIR OUTDIR [PARALLEL_OPTION...]
#     each file of DIR into OUTDIR under its own name, one job per file
#
# --html converts in the HTML mode (br2nl --html), whose tags may hold
# newlines: a block of one file then ends only behind a newline that no
# such tag can span (HTML_RECEND).
# PARALLEL_OPTIONs go to GNU parallel: --block 256M, -S 8/host1,8/host2 ...
# br2nl must be on the PATH of every host named; a directory is converted
# on other hosts only where they mount DIR and OUTDIR at the same absolute
# paths.
set -eu

# A newline with no `<b`, `<B`, `</b` or `</B` beginning in the 255 bytes
# before it. Every tag of the HTML mode begins with one of those and is at
# most 256 bytes long, so none spans a cut behind that newline, and the
# blocks converted apart and joined are the file converted whole.
HTML_RECEND='(?<=(?:(?!</?[bB])[\s\S]){255})\n'

mode=
if [ "${1-}" = --html ]; then
    mode=--html
    shift
fi
src=$1 dst=$2
shift 2
if [ -d "$src" ]; then
    mkdir -p "$dst"
    # {1} is a file, {2} the output directory: parallel quotes both.
    find "$src" -maxdepth 1 -type f -print0 |
        parallel -0 "$@" "br2nl $mode < {1} > {2}/{1/}" :::: - ::: "$dst"
else
    if [ "$mode" ]; then
        set -- --regexp --recend "$HTML_RECEND" "$@"
    fi
    parallel --pipepart -a "$src" --block 64M -k "$@" br2nl $mode >"$dst"
fi
