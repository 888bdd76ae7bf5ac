// The inputs of the differential tests, which every way of turning tags
// into newlines must convert exactly as the reference does. They put
// partial tags and NUL bytes everywhere: at each place in a block of every
// width, across the end of the scanner's room for gathered output, and on
// the boundaries of a read (8192 bytes), of the default store (16384) and
// of an in-memory buffer. Each family is made afresh by its function, from
// fixed seeds, so every test sees the same bytes.
#ifndef BR2NL_TESTS_GENERATED_INPUTS_H
#define BR2NL_TESTS_GENERATED_INPUTS_H

#include <random>
#include <string>
#include <vector>

namespace br2nl::testing {

// An input, and what to call it when a test fails on it.
struct LabelledInput {
    std::string label;
    std::string text;
};

// Random text of `size` bytes: runs of plain bytes, mostly short, some
// thousands long, between prefixes of both tags, near misses and NULs.
std::string runs_and_breaks(std::mt19937& rng, std::size_t size);
// Every byte the automaton tells apart, and one it does not.
std::string tag_bytes(std::mt19937& rng, std::size_t size);
std::string any_bytes(std::mt19937& rng, std::size_t size);
// What a block must tell apart: both tags, their prefixes and near
// misses, NULs inside and around them, and plain bytes.
std::string pieces(std::mt19937& rng, std::size_t size);

// Every generator above but pieces(), three seeds each, at sizes that put
// the text's end on each side of the read and store boundaries.
std::vector<LabelledInput> generated_inputs();

// pieces() of every length from 0 to 200, three of each.
std::vector<LabelledInput> every_length_up_to_200();

// A tag, a partial tag or a NUL at every offset up to 200 among plain
// bytes, at the end of the text and 70 bytes before it.
std::vector<LabelledInput> a_piece_at_every_offset();

// Tags at every distance from each other, up to blocks full of tags.
std::vector<LabelledInput> tags_back_to_back();

// A tag, a partial tag or a NUL across each read and store boundary, at
// every position.
std::vector<LabelledInput> tokens_straddling_every_boundary();

// Tags at each offset from the end of the scanner's room for output.
std::vector<LabelledInput> tags_across_the_end_of_the_room_for_output();

// Text of two-byte characters, as a page saved as UTF-16LE is: every
// other byte a NUL.
std::vector<LabelledInput> nul_dense_text();

// Every input of up to four bytes over the bytes the automaton tells
// apart, NUL included.
std::vector<LabelledInput> every_short_input();

// Three inputs of 6 MiB: hundreds of refills of the default store.
std::vector<LabelledInput> many_megabytes();

// A tag in each of the last 36 bytes before the scanner's room for
// output ends, with far more text behind it.
std::vector<LabelledInput> tags_just_before_the_output_fills();

// Every family above, by name.
struct InputFamily {
    const char* name;
    std::vector<LabelledInput> (*make)();
};

inline const InputFamily kInputFamilies[] = {
    {"GeneratedInputs", generated_inputs},
    {"EveryLengthUpTo200", every_length_up_to_200},
    {"APieceAtEveryOffset", a_piece_at_every_offset},
    {"TagsBackToBack", tags_back_to_back},
    {"TokensStraddlingEveryBoundary", tokens_straddling_every_boundary},
    {"TagsAcrossTheEndOfTheRoomForOutput", tags_across_the_end_of_the_room_for_output},
    {"NulDenseText", nul_dense_text},
    {"EveryShortInput", every_short_input},
    {"ManyMegabytes", many_megabytes},
    {"TagsJustBeforeTheOutputFills", tags_just_before_the_output_fills},
};

}  // namespace br2nl::testing

#endif
