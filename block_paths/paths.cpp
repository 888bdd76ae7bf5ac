// The dispatch: which copiers each row of BLOCK_PATH_TABLE (paths.h) has
// in this build, which of them this processor runs, and the widest one,
// chosen once, at the first copy.
#include <array>
#include <cstddef>

#include "block_paths/blocks.h"
#include "block_paths/paths.h"

namespace br2nl {

namespace {

#if defined(__x86_64__)
// The x86 features a row may name, each with its run-time check: the one
// place that tells a feature's name from the instructions it stands for.
// __builtin_cpu_supports() takes only a literal, hence one function each.
struct X86Feature {
    const char* name;
    bool (*supported)();
};

#define BR2NL_X86_FEATURE(name)                                \
    {                                                          \
        name, [] { return __builtin_cpu_supports(name) != 0; } \
    }
constexpr X86Feature X86_FEATURES[] = {
    BR2NL_X86_FEATURE("sse2"),        BR2NL_X86_FEATURE("avx2"),    BR2NL_X86_FEATURE("bmi"),
    BR2NL_X86_FEATURE("popcnt"),      BR2NL_X86_FEATURE("avx512f"), BR2NL_X86_FEATURE("avx512bw"),
    BR2NL_X86_FEATURE("avx512vbmi2"),
};
#undef BR2NL_X86_FEATURE

// The feature named by the `length` bytes at `name`, or null.
constexpr const X86Feature* x86_feature(const char* name, std::size_t length) {
    for (const X86Feature& feature : X86_FEATURES) {
        std::size_t i = 0;
        while (i < length && feature.name[i] == name[i]) ++i;
        if (i == length && feature.name[i] == 0) return &feature;
    }
    return nullptr;
}

// Calls `f` with each feature of a comma-separated list, or null for a
// name not in X86_FEATURES; returns whether every call returned true.
template <class F>
constexpr bool each_x86_feature(const char* list, F f) {
    bool all = true;
    while (*list != 0) {
        std::size_t length = 0;
        while (list[length] != 0 && list[length] != ',') ++length;
        all = f(x86_feature(list, length)) && all;
        list += length + (list[length] == ',');
    }
    return all;
}

constexpr bool rows_name_known_features() {
    for (const BlockPathRow& row : BLOCK_PATH_TABLE)
        if (!each_x86_feature(row.features, [](const X86Feature* f) { return f != nullptr; })) return false;
    return true;
}

static_assert(rows_name_known_features(), "a row of BLOCK_PATH_TABLE names an x86 feature X86_FEATURES lacks");
#endif

// Whether this processor has every feature `row` names.
bool has_features(const BlockPathRow& row) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return each_x86_feature(row.features, [](const X86Feature* f) { return f->supported(); });
#else
    return row.features[0] == 0;
#endif
}

constexpr auto ROW_COPIERS = copiers_of_rows<BlockCopiers>(
    [](auto path, auto how) { return &COPIERS<decltype(path)::value, decltype(how)::value>; });

// Choose the widest path on the first copy, then hand over to it.
Copied choose_and_copy(char* in, const char* limit, const char* text_end, char* out) {
    yy_use_block_path(yy_widest_block_path());
    return yy_block_copiers_in_use().copy(in, limit, text_end, out);
}

std::size_t choose_and_copy_to_end(const char* text, char* in, const char* text_end, char* out) {
    yy_use_block_path(yy_widest_block_path());
    return yy_block_copiers_in_use().copy_to_end(text, in, text_end, out);
}

Copied choose_and_copy_html(const char* text, char* in, const char* text_end, bool input_ends, char* out) {
    yy_use_block_path(yy_widest_block_path());
    return yy_block_copiers_in_use().copy_html(text, in, text_end, input_ends, out);
}

const BlockCopiers CHOOSING_COPIERS{choose_and_copy, choose_and_copy_to_end, choose_and_copy_html};

}  // namespace

const BlockCopiers* yy_copy_blocks = &CHOOSING_COPIERS;

const BlockCopiers* yy_block_copiers(BlockPath path, Instructions how) {
    const RowCopiersOf<BlockCopiers>& c = ROW_COPIERS[static_cast<std::size_t>(path)];
    if (how == Instructions::EMULATED) return c.emulated;
    return c.native && has_features(block_path_row(path)) ? c.native : nullptr;
}

BlockPath yy_widest_block_path() {
    const BlockPathRow* widest = nullptr;
    for (const BlockPathRow& row : BLOCK_PATH_TABLE)
        if ((!widest || row.rank > widest->rank) && yy_block_copiers(row.path)) widest = &row;
    // The portable path runs everywhere.
    return widest->path;
}

bool yy_use_block_path(BlockPath path, Instructions how) {
    const BlockCopiers* const copiers = yy_block_copiers(path, how);
    if (copiers) __atomic_store_n(&yy_copy_blocks, copiers, __ATOMIC_RELAXED);
    return copiers != nullptr;
}

const char* yy_block_path_name(BlockPath path) { return block_path_row(path).name; }

}  // namespace br2nl
