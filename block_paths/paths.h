// The list of block paths: one row a path, from which the dispatch
// (paths.cpp), the names, the tests' and fuzzers' lists of copiers and the
// benchmarks' lists of paths all derive. Adding a path is a row here, its
// file, and its line in the build (HACKING.md, "Adding a block path").
#ifndef BR2NL_BLOCK_PATHS_PATHS_H
#define BR2NL_BLOCK_PATHS_PATHS_H

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace br2nl {

// One member a row of BLOCK_PATH_TABLE, in the order of the rows (checked
// below).
enum class BlockPath { PORTABLE, SSE2, AVX2, AVX512, NEON };

// How a path's vector instructions run: on the processor, or as portable
// code of the same meaning, which runs everywhere (slowly) so that every
// path's logic can be tested on every processor. A path with nothing to
// emulate (the portable one) is the same copier both ways.
enum class Instructions { NATIVE, EMULATED };

// The processors whose instructions a path's native copier uses.
enum class Processor {
    ANY,      // portable code
    X86_64,   // with the features the row names besides
    AARCH64,  // little-endian, whose Advanced SIMD every processor has
};

struct BlockPathRow {
    BlockPath path;
    const char* name;  // as tests, fuzzers and benchmarks call it
    // Of the paths a processor runs natively it takes the one ranked
    // highest: the widest.
    int rank;
    Processor processor;
    // The x86 features the native copier is built with and checked for at
    // run time, as the path's target region names them (its file checks
    // that the two agree): comma-separated, or empty.
    const char* features;
    bool emulated;  // whether the path has an emulation of its own
};

inline constexpr BlockPathRow BLOCK_PATH_TABLE[] = {
    {BlockPath::PORTABLE, "portable", 0, Processor::ANY, "", false},
    {BlockPath::SSE2, "sse2", 1, Processor::X86_64, "sse2", true},
    {BlockPath::AVX2, "avx2", 2, Processor::X86_64, "avx2,bmi,popcnt", true},
    {BlockPath::AVX512, "avx512", 3, Processor::X86_64, "avx512f,avx512bw,avx512vbmi2,avx2,bmi,popcnt", true},
    {BlockPath::NEON, "neon", 1, Processor::AARCH64, "", true},
};

inline constexpr std::size_t BLOCK_PATH_COUNT = std::size(BLOCK_PATH_TABLE);

// Whether this build has the native copiers of a path for `p`.
constexpr bool built_for(Processor p) {
#if defined(__x86_64__)
    return p == Processor::ANY || p == Processor::X86_64;
#elif defined(__aarch64__) && defined(__AARCH64EL__)
    return p == Processor::ANY || p == Processor::AARCH64;
#else
    return p == Processor::ANY;
#endif
}

// A row's copiers of one kind C in this build: native ones where the
// build is for its processor, else null, and emulated ones (a path with
// nothing to emulate has its native copiers there).
template <class C>
struct RowCopiersOf {
    const C* native;
    const C* emulated;
};

// Row I's, where `of(path, how)`, given the two as std::integral_constant,
// is the address of that path's copiers of kind C run as `how`.
template <class C, std::size_t I, class Of>
constexpr RowCopiersOf<C> copiers_of_row(Of of) {
    constexpr BlockPathRow row = BLOCK_PATH_TABLE[I];
    using Path = std::integral_constant<BlockPath, row.path>;
    RowCopiersOf<C> c{};
    if constexpr (built_for(row.processor))
        c.native = of(Path{}, std::integral_constant<Instructions, Instructions::NATIVE>{});
    if constexpr (row.emulated)
        c.emulated = of(Path{}, std::integral_constant<Instructions, Instructions::EMULATED>{});
    else
        c.emulated = c.native;
    return c;
}

// Every row's, in the order of the rows.
template <class C, class Of>
constexpr std::array<RowCopiersOf<C>, BLOCK_PATH_COUNT> copiers_of_rows(Of of) {
    return [of]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<RowCopiersOf<C>, BLOCK_PATH_COUNT>{copiers_of_row<C, I>(of)...};
    }
    (std::make_index_sequence<BLOCK_PATH_COUNT>());
}

constexpr const BlockPathRow& block_path_row(BlockPath path) {
    return BLOCK_PATH_TABLE[static_cast<std::size_t>(path)];
}

namespace path_checks {

constexpr bool same_string(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr bool rows_in_order_with_names_of_their_own() {
    for (std::size_t i = 0; i < BLOCK_PATH_COUNT; ++i) {
        if (static_cast<std::size_t>(BLOCK_PATH_TABLE[i].path) != i) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (same_string(BLOCK_PATH_TABLE[i].name, BLOCK_PATH_TABLE[j].name)) return false;
    }
    return true;
}

static_assert(rows_in_order_with_names_of_their_own(),
              "row i of BLOCK_PATH_TABLE must be BlockPath i, each named apart");

}  // namespace path_checks

// A path and how its instructions run: what tests and fuzzers choose.
struct BlockCopierChoice {
    BlockPath path;
    Instructions how;
};

// Every path natively, in the order of the rows, then every path that has
// an emulation, emulated. A native path may not run on this processor; an
// emulated one always does.
inline constexpr auto BLOCK_COPIER_CHOICES = [] {
    constexpr std::size_t emulations = [] {
        std::size_t n = 0;
        for (const BlockPathRow& row : BLOCK_PATH_TABLE) n += row.emulated;
        return n;
    }();
    std::array<BlockCopierChoice, BLOCK_PATH_COUNT + emulations> choices{};
    std::size_t n = 0;
    for (const BlockPathRow& row : BLOCK_PATH_TABLE) choices[n++] = {row.path, Instructions::NATIVE};
    for (const BlockPathRow& row : BLOCK_PATH_TABLE)
        if (row.emulated) choices[n++] = {row.path, Instructions::EMULATED};
    return choices;
}();

}  // namespace br2nl

#endif
