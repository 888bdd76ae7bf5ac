// Which block path of the scanner a fuzzer input runs on.
//
// Each input chooses one, so that a run of a target exercises every path,
// each with the processor's instructions and with portable code of the
// same meaning (which runs on any processor). A long run can instead spend
// all its time on one: the environment variable BR2NL_FUZZ_BLOCK_PATH
// (a path's name, or an emulated one's followed by "_emulated"; the rows
// of block_paths/paths.h) then overrides every input's choice. A native path this
// processor cannot run is emulated instead.
#ifndef BR2NL_FUZZ_BLOCK_PATH_CHOICE_H
#define BR2NL_FUZZ_BLOCK_PATH_CHOICE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "block_paths/blocks.h"

namespace br2nl::fuzzing {

inline constexpr int kBlockPaths = static_cast<int>(std::size(BLOCK_COPIER_CHOICES));

using PathChoice = BlockCopierChoice;

inline PathChoice path_choice(int choice) { return BLOCK_COPIER_CHOICES[static_cast<std::size_t>(choice)]; }

inline std::string path_choice_name(PathChoice c) {
    return std::string(yy_block_path_name(c.path)) + (c.how == Instructions::EMULATED ? "_emulated" : "");
}

inline void use_block_path(int choice) {
    static const int forced = [] {
        const char* const name = std::getenv("BR2NL_FUZZ_BLOCK_PATH");
        if (!name) return -1;
        for (int c = 0; c < kBlockPaths; ++c)
            if (path_choice_name(path_choice(c)) == name) return c;
        std::fprintf(stderr, "BR2NL_FUZZ_BLOCK_PATH: no block path is called %s\n", name);
        std::abort();
    }();
    const PathChoice c = path_choice(forced >= 0 ? forced : choice);
    if (!yy_use_block_path(c.path, c.how)) yy_use_block_path(c.path, Instructions::EMULATED);
}

}  // namespace br2nl::fuzzing

#endif
