#!/bin/sh
# br2nl on every core with GNU parallel, or on several machines (-S).
#
#   parallel_convert.sh FILE OUT [PARALLEL_OPTION...]
#     one file, in blocks of 64 MiB that end behind a newline, converted
#     side by side and written out in order (-k)
#   parallel_convert.sh DIR OUTDIR [PARALLEL_OPTION...]
#     each file of DIR into OUTDIR under its own name, one job per file
#
# PARALLEL_OPTIONs go to GNU parallel: --block 256M, -S 8/host1,8/host2 ...
# br2nl must be on the PATH of every host named; a directory is converted
# on other hosts only where they mount DIR and OUTDIR at the same absolute
# paths.
set -eu
src=$1 dst=$2
shift 2
if [ -d "$src" ]; then
    mkdir -p "$dst"
    # {1} is a file, {2} the output directory: parallel quotes both.
    find "$src" -maxdepth 1 -type f -print0 |
        parallel -0 "$@" 'br2nl < {1} > {2}/{1/}' :::: - ::: "$dst"
else
    parallel --pipepart -a "$src" --block 64M -k "$@" br2nl >"$dst"
fi
