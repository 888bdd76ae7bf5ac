// What the kernel (kernel.h) asks of the Ops of a path: how W bytes are
// compared, copied and left-packed, W = Ops::WIDTH. A mask has bit i for
// the byte at p + i.
#ifndef BR2NL_BLOCK_PATHS_OPS_H
#define BR2NL_BLOCK_PATHS_OPS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "block_paths/blocks.h"
#include "block_paths/html_candidates.h"
#include "block_paths/html_open_tags.h"
#include "block_paths/html_short_tags.h"
#include "block_paths/tags.h"

// Forces a kernel helper into the copier that calls it, so that the whole
// loop is one function built for the path's instructions.
#define BR2NL_INLINE inline __attribute__((always_inline))

// Defines the copiers (blocks.h) of the path PATH, its instructions run as
// HOW, as the functions COPY, COPY_TO_END and COPY_HTML, which take the same
// arguments: in the path's file, where the copy of the kernel they come
// from is, and inside its target region for the native ones. Every name
// qualified, so that it may stand outside any namespace.
#define BR2NL_COPIERS(PATH, HOW, COPY, COPY_TO_END, COPY_HTML)                                                      \
    template <>                                                                                                     \
    br2nl::Copied br2nl::copy_blocks<PATH, HOW>(char* in, const char* limit, const char* text_end, char* out) {     \
        return COPY(in, limit, text_end, out);                                                                      \
    }                                                                                                               \
    template <>                                                                                                     \
    std::size_t br2nl::copy_blocks_to_end<PATH, HOW>(const char* text, char* in, const char* text_end, char* out) { \
        return COPY_TO_END(text, in, text_end, out);                                                                \
    }                                                                                                               \
    template <>                                                                                                     \
    br2nl::Copied br2nl::copy_blocks_html<PATH, HOW>(const char* text, char* in, const char* text_end,              \
                                                     bool input_ends, char* out) {                                  \
        return COPY_HTML(text, in, text_end, input_ends, out);                                                      \
    }

namespace br2nl {

// Every path's Ops:
//   WIDTH                   W, at most 64, so that a block's mask fits a
//                           64-bit number
//   COPIES_TAGLESS_BLOCKS   whether a block with a TAG_BEGIN but no tag is
//                           copied instead of packed: a branch that text
//                           dense in tags takes half the time, worth it
//                           where a pack costs more than the branch's
//                           misses (by table or in registers; not one
//                           compress)
//   NARROWER                the copiers (blocks.h) of the next narrower
//                           path, which the processor has too, or
//                           BYTE_COPIERS: its final copier takes a text
//                           shorter than W bytes, its scanner's copier the
//                           bytes behind the last whole block, fewer than
//                           W plus LOOKAHEAD
//   equal(p, byte)          the mask of the W bytes at p equal to byte
//   copy(in, out)           the W bytes at in to out
//   pack(in, tags, keep, out)
//                           the W bytes at in with each byte of `tags`
//                           turned into a newline, only those of `keep`
//                           written, in order, to out; returns their count.
//                           May write up to W bytes at out, never more.
template <class Ops>
concept BlockOps = requires(const char* p, char* out, std::uint64_t mask, char byte) {
    requires Ops::WIDTH <= 64;
    requires std::is_same_v<decltype(Ops::COPIES_TAGLESS_BLOCKS), const bool>;
    requires std::is_same_v<decltype(Ops::NARROWER), const BlockCopiers>;
    requires std::is_same_v<decltype(Ops::equal(p, byte)), std::uint64_t>;
    Ops::copy(p, out);
    requires std::is_same_v<decltype(Ops::pack(p, mask, mask, out)), std::size_t>;
};

// The hooks an Ops may add, each where it costs less than the kernel's own
// way.

// tags(p): the mask of the W bytes at p where a tag begins, its lookahead
// behind them, by the Ops' own means (the vector paths' tags by case in
// their lanes; the words' zero tests). Without it the kernel compares each
// tag's bytes in the block shifted by one to three bytes.
template <class Ops>
concept FindsTags = requires(const char* p) {
    requires std::is_same_v<decltype(Ops::tags(p)), std::uint64_t>;
};

// last_tags(p), with tags(): the same for the last block of a text, which
// has no lookahead, as if zeros followed it.
template <class Ops>
concept FindsLastTags = FindsTags<Ops> && requires(const char* p) {
    requires std::is_same_v<decltype(Ops::last_tags(p)), std::uint64_t>;
};

// pack_kept(in, tags, keep, out): as pack(), but writes only the kept
// bytes, where a masked store can.
template <class Ops>
concept PacksKeptBytes = requires(const char* p, char* out, std::uint64_t mask) {
    requires std::is_same_v<decltype(Ops::pack_kept(p, mask, mask, out)), std::size_t>;
};

// lanes_equal(p, byte) and tag_lanes(p): a compare, and the tags of the
// block at p, whose results stay in a register, one lane per byte;
// mask_of_4(a, b, c, d): the masks of four blocks' lanes as one, block k in
// bits k * W on, where that costs less than four masks (NEON); any_of_4(a,
// b, c, d): a number that is 0 exactly when no lane of the four is set.
template <class Ops>
concept MasksFourBlocks = requires(const char* p) {
    requires std::is_same_v<decltype(Ops::mask_of_4(Ops::tag_lanes(p), Ops::tag_lanes(p), Ops::tag_lanes(p),
                                                    Ops::tag_lanes(p))),
                            std::uint64_t>;
    requires std::is_same_v<decltype(Ops::any_of_4(Ops::lanes_equal(p, TAG_BEGIN), Ops::lanes_equal(p, TAG_BEGIN),
                                                   Ops::lanes_equal(p, TAG_BEGIN), Ops::lanes_equal(p, TAG_BEGIN))),
                            std::uint64_t>;
};

// html_candidates(p): the mask of the W bytes at p where an HTML-mode
// candidate begins (is_html_candidate() in html_candidates.h), and
// HtmlLanes, the lane algebra in which the kernel finds the short tags
// and tags' beginnings (html_short_tags.h), the block's HTML_LOOKAHEAD
// bytes behind it: what the HTML mode's copier needs of every path.
// html_candidate_lanes(p), with MasksFourBlocks: the candidates in a
// register, one lane per byte.
template <class Ops>
concept FindsHtmlCandidates = requires(const char* p) {
    requires std::is_same_v<decltype(Ops::html_candidates(p)), std::uint64_t>;
    requires std::is_same_v<decltype(Ops::HtmlLanes::mask_of(
                                Ops::HtmlLanes::either(Ops::HtmlLanes::template shape<HTML_BR>(p),
                                                       Ops::HtmlLanes::template shape<HTML_CLOSE_OPEN>(p)))),
                            std::uint64_t>;
};

template <class Ops>
concept MasksFourBlocksOfHtmlCandidates = MasksFourBlocks<Ops> && requires(const char* p) {
    requires std::is_same_v<decltype(Ops::mask_of_4(Ops::html_candidate_lanes(p), Ops::html_candidate_lanes(p),
                                                    Ops::html_candidate_lanes(p), Ops::html_candidate_lanes(p))),
                            std::uint64_t>;
};

// HTML_TAGS_AT_CANDIDATES: a step's short tags and beginnings are decided
// candidate by candidate (html_tags_at_candidates() in html_short_tags.h),
// not in lanes, where that costs less: on the words, whose lanes cost a
// dozen operations a compare, but not on the vector paths, whose
// compares take a whole block at once.
template <class Ops>
concept FindsHtmlTagsAtCandidates = Ops::HTML_TAGS_AT_CANDIDATES;

// HTML_SHAPES_IN_STEP_MASKS: a step's shapes are found from a mask of
// each of their bytes over the whole step (html_step_masks.h), not in
// lanes, where that costs less: on SSE2, whose four blocks a step crowd
// its registers.
template <class Ops>
concept FindsHtmlShapesInStepMasks = Ops::HTML_SHAPES_IN_STEP_MASKS;

// HTML_OPEN_STEPS_BY_BLOCK: behind an open tag (html_open_tags.h) a step's
// short tags are found a block at a time, each block's loads behind the
// one before it, where that costs less: on AVX2, whose sixteen registers
// the step's two blocks of compares spill beside the open tags'; not on
// NEON, whose thirty-two hold them, and which the loads anew would slow.
template <class Ops>
concept StepsThroughOpenTagsByBlock = Ops::HTML_OPEN_STEPS_BY_BLOCK;

// copy_runs(in, limit, text_end, out): after a step without TAG_BEGIN,
// copies as a BlockCopier does for as long as the text stays plain, by
// means faster there than the Ops' blocks.
template <class Ops>
concept CopiesRuns = requires(char* in, const char* end, char* out) {
    requires std::is_same_v<decltype(Ops::copy_runs(in, end, end, out)), Copied>;
};

// copy_html_runs(in, text_end, out): the same in the HTML mode, to
// `text_end`, as far as the text stays free of candidates.
template <class Ops>
concept CopiesHtmlRuns = requires(char* in, const char* end, char* out) {
    requires std::is_same_v<decltype(Ops::copy_html_runs(in, end, out)), Copied>;
};

}  // namespace br2nl

#endif
