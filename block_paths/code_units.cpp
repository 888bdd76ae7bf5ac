// The dispatch of the code-unit copiers (code_units.h): which ones each
// row of BLOCK_PATH_TABLE has in this build, which of them this processor
// runs (those of the paths whose byte copiers it runs), and the widest.
#include <array>
#include <cstddef>
#include <utility>

#include "block_paths/blocks.h"
#include "block_paths/code_units.h"

namespace br2nl {

namespace {

// A row's code-unit copiers in this build, as paths.cpp has its byte
// copiers: native ones where the build is for its processor, emulated
// ones (a path with nothing to emulate has its native copiers there).
struct RowUnitCopiers {
    const CodeUnitCopiers* native;
    const CodeUnitCopiers* emulated;
};

template <std::size_t I>
constexpr RowUnitCopiers unit_copiers_of_row() {
    constexpr BlockPathRow row = BLOCK_PATH_TABLE[I];
    RowUnitCopiers c{};
    if constexpr (built_for(row.processor)) c.native = &CODE_UNIT_COPIERS<row.path, Instructions::NATIVE>;
    if constexpr (row.emulated)
        c.emulated = &CODE_UNIT_COPIERS<row.path, Instructions::EMULATED>;
    else
        c.emulated = c.native;
    return c;
}

constexpr auto ROW_UNIT_COPIERS = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<RowUnitCopiers, BLOCK_PATH_COUNT>{unit_copiers_of_row<I>()...};
}
(std::make_index_sequence<BLOCK_PATH_COUNT>());

// The copiers chosen, null until the first call chooses. Any number of
// threads may choose at once, and all choose the same: relaxed atomic
// loads and stores are enough, as for yy_copy_blocks (blocks.h).
const CodeUnitCopiers* code_unit_copiers_chosen = nullptr;

}  // namespace

const CodeUnitCopiers* yy_code_unit_copiers(BlockPath path, Instructions how) {
    const RowUnitCopiers& c = ROW_UNIT_COPIERS[static_cast<std::size_t>(path)];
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
