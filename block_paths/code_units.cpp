// The dispatch of the code-unit copiers (code_units.h): which ones each
// row of BLOCK_PATH_TABLE has in this build, which of them this processor
// runs (those of the paths whose byte copiers it runs), and the widest.
#include "block_paths/blocks.h"
#include "block_paths/code_units.h"

namespace br2nl {

namespace {

// Each row's code-unit copiers in this build, as paths.cpp has its byte
// copiers.
constexpr auto ROW_UNIT_COPIERS = copiers_of_rows<CodeUnitCopiers>(
    [](auto path, auto how) { return &CODE_UNIT_COPIERS<decltype(path)::value, decltype(how)::value>; });

// The copiers chosen, null until the first call chooses. Any number of
// threads may choose at once, and all choose the same: relaxed atomic
// loads and stores are enough, as for yy_copy_blocks (blocks.h).
const CodeUnitCopiers* code_unit_copiers_chosen = nullptr;

}  // namespace

const CodeUnitCopiers* yy_code_unit_copiers(BlockPath path, Instructions how) {
    const RowCopiersOf<CodeUnitCopiers>& c = ROW_UNIT_COPIERS[static_cast<std::size_t>(path)];
    if (how == Instructions::EMULATED) return c.emulated;
    // The byte copiers are built for the same processor and features.
    return c.native && yy_block_copiers(path, how) ? c.native : nullptr;
}

const CodeUnitCopiers& yy_code_unit_copiers_in_use() {
    const CodeUnitCopiers* chosen = __atomic_load_n(&code_unit_copiers_chosen, __ATOMIC_RELAXED);
    if (!chosen) {
        chosen = yy_code_unit_copiers(yy_widest_block_path());
        __atomic_store_n(&code_unit_copiers_chosen, chosen, __ATOMIC_RELAXED);
    }
    return *chosen;
}

}  // namespace br2nl
