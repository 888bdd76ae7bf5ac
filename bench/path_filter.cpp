// The filter with its block path chosen on the command line, for
// benchmarks only: `br2nl_path NAME [ARGUMENT]...` runs like
// `br2nl [ARGUMENT]...`, but with the path NAME (a row of
// block_paths/paths.h) instead of the widest one this processor runs;
// `br2nl_path --widest` prints the name of that one, and `br2nl_path
// --list` the names of all that this processor runs, widest first, one a
// line: the list bench/run.py and bench/rounds.py take.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "block_paths/blocks.h"
#include "block_paths/paths.h"
#include "filter/filter.h"

namespace {

int list_paths() {
    std::array<br2nl::BlockPathRow, br2nl::BLOCK_PATH_COUNT> rows{};
    std::copy(std::begin(br2nl::BLOCK_PATH_TABLE), std::end(br2nl::BLOCK_PATH_TABLE), rows.begin());
    // Not stable_sort, which allocates: against musl the program links no
    // C++ runtime.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.rank != b.rank ? a.rank > b.rank : a.path < b.path; });
    for (const br2nl::BlockPathRow& row : rows)
        if (br2nl::yy_block_copiers(row.path) && std::puts(row.name) < 0) return 1;
    return 0;
}

int usage() {
    std::fputs("usage: br2nl_path", stderr);
    const char* separator = " ";
    for (const br2nl::BlockPathRow& row : br2nl::BLOCK_PATH_TABLE) {
        std::fprintf(stderr, "%s%s", separator, row.name);
        separator = "|";
    }
    std::fputs(" [ARGUMENT]... | --widest | --list\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--widest") == 0)
        return std::puts(br2nl::yy_block_path_name(br2nl::yy_widest_block_path())) < 0;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) return list_paths();
    for (const br2nl::BlockPathRow& row : br2nl::BLOCK_PATH_TABLE) {
        if (argc < 2 || std::strcmp(argv[1], row.name) != 0) continue;
        if (!br2nl::yy_use_block_path(row.path)) {
            std::fprintf(stderr, "this processor does not run the %s path\n", argv[1]);
            return 2;
        }
        // The filter reads the arguments behind NAME, and names itself in
        // its messages as argv[0] does.
        argv[1] = argv[0];
        return br2nl::run_filter(argc - 1, argv + 1);
    }
    return usage();
}
