#!/bin/sh
# Checks that every C and C++ file git tracks is formatted as .clang-format
# says: names each one that is not, and exits 1 if there is any.
#
#   tools/check_format.sh                                 # clang-format from the path
#   CLANG_FORMAT=clang-format-14 tools/check_format.sh
#
# Versions of clang-format format some code differently; .clang-format is
# written for 14, Debian 12's.
set -eu
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "check_format.sh: no $clang_format (Debian: apt-get install clang-format)" >&2
    exit 2
fi
# A style it cannot read would make every file look unformatted.
"$clang_format" --style=file --dump-config >/dev/null

unformatted=$(git ls-files '*.c' '*.h' '*.cpp' | while IFS= read -r file; do
    "$clang_format" --style=file --dry-run --Werror "$file" 2>/dev/null || echo "$file"
done)
if [ -n "$unformatted" ]; then
    echo "check_format.sh: not formatted as .clang-format says (clang-format -i FILE):" >&2
    echo "$unformatted" >&2
    exit 1
fi
