// The filter with its block path chosen on the command line, for
// benchmarks only: `br2nl_path NAME [ARGUMENT]...` runs like
// `br2nl [ARGUMENT]...`, but with the path NAME (portable, sse2, avx2,
// avx512, neon) instead of the widest one this processor runs;
// `br2nl_path --widest` prints the name of that one.
#include <cstdio>
#include <cstring>

#include "block_paths/blocks.h"
#include "filter/filter.h"

int main(int argc, char** argv) {
    using br2nl::BlockPath;
    if (argc == 2 && std::strcmp(argv[1], "--widest") == 0)
        return std::puts(br2nl::yy_block_path_name(br2nl::yy_widest_block_path())) < 0;
    for (BlockPath path : br2nl::BLOCK_PATHS) {
        if (argc < 2 || std::strcmp(argv[1], br2nl::yy_block_path_name(path)) != 0) continue;
        if (!br2nl::yy_use_block_path(path)) {
            std::fprintf(stderr, "this processor does not run the %s path\n", argv[1]);
            return 2;
        }
        // The filter reads the arguments behind NAME, and names itself in
        // its messages as argv[0] does.
        argv[1] = argv[0];
        return br2nl::run_filter(argc - 1, argv + 1);
    }
    std::fputs("usage: br2nl_path portable|sse2|avx2|avx512|neon [ARGUMENT]... | --widest\n", stderr);
    return 2;
}
