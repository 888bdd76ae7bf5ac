// The block path's kernel: the loop, written once for every instruction
// set over the Ops of a path (ops.h), which say how W bytes are compared,
// copied and left-packed.
//
// The automaton reads a byte, steps, and at the end of each token stops to
// act on it. On ordinary text that is almost all waste: tags.h proves from
// the tables that every byte but TAG_BEGIN, a NUL of the data included, is
// a token by itself, and that a TAG_BEGIN with three bytes behind it is
// either one of the two tags or a token by itself. So where those bytes
// are known, what the rules write can be decided by comparing bytes, and
// for whole blocks at once:
//
//  1. Compare a block of W bytes with TAG_BEGIN. Most blocks of text hold
//     none: store them to the output as they are. That is all the work on
//     plain text.
//  2. Otherwise compare the block shifted by one, two and three bytes with
//     the tags' second, third and fourth bytes. A lane set in all four
//     compares of one tag marks where a tag begins. Tags cannot overlap,
//     so every such lane is a tag of its own.
//  3. Blend a newline into each tag's first byte and left-pack the block
//     without the tags' other bytes: with one compress instruction where
//     the processor has one (AVX-512 VBMI2), with a byte shuffle by a
//     table indexed by 8 bits of the keep mask where it has not. Either
//     costs the same however many tags the block holds. A tag may reach
//     three bytes into the next block, which then begins behind it. Where
//     the pack is by table or in registers, a block with a TAG_BEGIN but
//     no tag (UTF-16 text, random bytes) is stored as in 1 instead.
//
// Narrower blocks go in steps of 64 bytes, as many as a 64-bit mask
// holds: one branch decides for all of a step's blocks, and their
// compares and packs overlap (copy_steps() below).
//
// The portable path, what a processor without one of the vector paths
// here runs, is the same kernel over blocks of two machine words
// (word_ops.h): a compare is an exact test for zero bytes, a mask is
// gathered from the bytes' top bits by one multiply, a tag is one zero
// test of the or of four shifted words' differences from its bytes, and
// each word is left-packed in its register as the SSE2 path packs its
// halves. On plain text the C library's search and copy, vector code on
// most processors, beat words: after a step with no TAG_BEGIN the path
// copies runs to the next TAG_BEGIN with them, and decides the token
// there, for as long as the runs stay long.
//
// A NUL needs nothing of its own: the copier is given the end of the text,
// which is all the end-of-buffer action uses to tell the sentinel from a
// NUL of the data, and never reads at or past it. A block needs its three
// bytes of lookahead before that end, so the last bytes go a word or a
// byte at a time (yy_copy_portable(), scalar_copier.cpp), and a TAG_BEGIN
// fewer than three bytes before the end goes to the automaton, which keeps
// it across the refill.
//
// The conversions' copier knows that the input ends with its text, so no
// tag can reach past that end. Its last block is the W bytes that end
// there, with the lanes before the bytes still to do masked out, and the
// tags' other bytes compared in the block itself, their masks shifted:
// a short string costs a block or two and no byte-by-byte tail.
//
// The widest path the processor runs is chosen once, at the first copy
// (paths.cpp). Every path writes the same bytes; tests force each of them,
// natively and emulated, and compare.
//
// This file is included, after ops.h, once inside each namespace that
// instantiates it, and no include guard stops it: a path's file includes it
// inside the target region of its instruction set, so that every function
// of the loop is built for those instructions and vectors pass freely
// between them; and once more outside any region for the emulations,
// which must run on processors without them (x86_emulated.h holds the one
// copy for every emulated x86 path). Each copy lives in a namespace of its
// own, so that no function built for one instruction set can stand in for
// another's at link time.

// The bytes of the block at p where a tag begins: the first byte of some
// tag, with the tag's other bytes behind it.
//
// In a block with its lookahead behind it, a tag's i-th byte is compared
// in the block shifted by i, loaded at p + i. The last block of a text
// (LAST) has none: there the block itself is compared and the mask shifted
// by i instead, so that the lanes whose tag would reach past the block
// find no tag, as at the end of the input.
template <class Ops, bool LAST = false>
BR2NL_INLINE std::uint64_t tags_in_block(const char* p, std::uint64_t begins) {
    static_assert(TAGS.bytes[0][0] == TAG_BEGIN && TAGS.bytes[1][0] == TAG_BEGIN);
    std::uint64_t tags = 0;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        std::uint64_t m = begins;
        for (std::size_t i = 1; i < TAG_LENGTH; ++i)
            m &= LAST ? Ops::equal(p, TAGS.bytes[t][i]) >> i : Ops::equal(p + i, TAGS.bytes[t][i]);
        tags |= m;
    }
    return tags;
}

// The bytes of a block that its tags leave out: each tag's bytes past its
// first, which becomes the newline. Those past the end of the block are
// the next block's `carried` bytes, at most LOOKAHEAD from its first on.
struct Dropped {
    std::uint64_t here;
    std::uint64_t carried;
};

template <std::size_t W>
constexpr Dropped dropped_by(std::uint64_t tags) {
    Dropped d{};
    for (std::size_t i = 1; i < TAG_LENGTH; ++i) {
        d.here |= tags << i;
        d.carried |= tags >> (W - i);
    }
    return d;
}

// All W bits of a block's mask.
template <std::size_t W>
inline constexpr std::uint64_t BLOCK_MASK = W == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << W) - 1;

// The tags of the block at p, which has its lookahead.
template <class Ops>
BR2NL_INLINE std::uint64_t tags_with_lookahead(const char* p, std::uint64_t begins) {
    if constexpr (FindsTags<Ops>)
        return Ops::tags(p);
    else
        return tags_in_block<Ops>(p, begins);
}

// The tags of a text's last block at p, where `begins` are the lanes
// still to do that hold a TAG_BEGIN; as tags_in_block() finds them for
// LAST, or by the Ops' own means.
template <class Ops>
BR2NL_INLINE std::uint64_t tags_in_last_block(const char* p, std::uint64_t begins) {
    if constexpr (FindsLastTags<Ops>)
        return Ops::last_tags(p) & begins;
    else
        return tags_in_block<Ops, true>(p, begins);
}

// The TAG_BEGINs of a step's N blocks at `in`, block k in bits k * W on.
// Where the Ops mask four blocks at once and copy a block without tags,
// all a step asks of them is whether there is one: then this is only a
// number that is 0 exactly when there is none, which costs less.
template <class Ops, std::size_t N>
BR2NL_INLINE std::uint64_t begins_in_step(const char* in) {
    constexpr std::size_t W = Ops::WIDTH;
    if constexpr (N == 4 && MasksFourBlocks<Ops>) {
        static_assert(Ops::COPIES_TAGLESS_BLOCKS);
        return Ops::any_of_4(Ops::lanes_equal(in, TAG_BEGIN), Ops::lanes_equal(in + W, TAG_BEGIN),
                             Ops::lanes_equal(in + 2 * W, TAG_BEGIN), Ops::lanes_equal(in + 3 * W, TAG_BEGIN));
    } else {
        std::uint64_t begins = 0;
        for (std::size_t k = 0; k < N; ++k) begins |= Ops::equal(in + k * W, TAG_BEGIN) << (k * W);
        return begins;
    }
}

// The tags of a step's N blocks at `in`, whose TAG_BEGINs are `begins`
// (begins_in_step()).
template <class Ops, std::size_t N>
BR2NL_INLINE std::uint64_t tags_in_step(const char* in, std::uint64_t begins) {
    constexpr std::size_t W = Ops::WIDTH;
    if constexpr (N == 4 && MasksFourBlocks<Ops>) {
        return Ops::mask_of_4(Ops::tag_lanes(in), Ops::tag_lanes(in + W), Ops::tag_lanes(in + 2 * W),
                              Ops::tag_lanes(in + 3 * W));
    } else {
        std::uint64_t tags = 0;
        for (std::size_t k = 0; k < N; ++k)
            tags |= tags_with_lookahead<Ops>(in + k * W, begins >> (k * W) & BLOCK_MASK<W>) << (k * W);
        return tags;
    }
}

// A step's TAG_BEGINs (begins_in_step()) and tags.
struct StepMasks {
    std::uint64_t begins;
    std::uint64_t tags;
};

template <class Ops, std::size_t N>
BR2NL_INLINE StepMasks masks_of_step(const char* in) {
    const std::uint64_t begins = begins_in_step<Ops, N>(in);
    return {begins, begins != 0 ? tags_in_step<Ops, N>(in, begins) : 0};
}

// Where a step of blocks stopped: the next byte to read and to write, and
// the bytes of the next block that the step's last tag took.
struct Stepped {
    char* in;
    char* out;
    std::uint64_t carried;
};

// The step of N blocks at `in`, whose masks are `masks`: copied as it is,
// or left-packed without a branch on its tags. `carried` is the bytes of
// its first block that a tag before it took.
template <class Ops, std::size_t N>
BR2NL_INLINE Stepped copy_step(char* in, StepMasks masks, char* out, std::uint64_t carried) {
    constexpr std::size_t W = Ops::WIDTH;
    constexpr std::size_t STEP = N * W;
    const bool packs = Ops::COPIES_TAGLESS_BLOCKS ? (masks.tags | carried) != 0 : (masks.begins | carried) != 0;
    if (!packs) {
        for (std::size_t k = 0; k < N; ++k) Ops::copy(in + k * W, out + k * W);
        return {in + STEP, out + STEP, 0};
    }
    const Dropped dropped = dropped_by<STEP>(masks.tags);
    const std::uint64_t keep = BLOCK_MASK<STEP> & ~(dropped.here | carried);
    for (std::size_t k = 0; k < N; ++k)
        out += Ops::pack(in + k * W, masks.tags >> (k * W) & BLOCK_MASK<W>, keep >> (k * W) & BLOCK_MASK<W>, out);
    return {in + STEP, out, dropped.carried};
}

// Where the Ops' runs stop after the step `s` without TAG_BEGIN, which has
// no tag and leaves nothing carried.
template <CopiesRuns Ops>
BR2NL_INLINE Stepped copy_runs_after(Stepped s, const char* limit, const char* text_end) {
    const Copied runs = Ops::copy_runs(s.in, limit, text_end, s.out);
    return {runs.in, runs.out, 0};
}

// Copies as yy_copy_portable() does, N blocks of W bytes a step, while
// the N blocks and their lookahead lie before `limit` and `text_end`; the
// masks of a step's blocks are one mask of N * W bits, at most 64. A step
// holding no TAG_BEGIN is copied as it is; every other one is left-packed
// without a branch on its tags. `carried` is the bytes of the first block
// that a tag before it took.
//
// The steps follow each other N * W bytes apart whatever they hold: a tag
// reaching into the next block drops that block's first bytes through its
// keep mask instead of moving its load, so that no load waits for the
// tags of the block before. Within a step, the blocks' compares and their
// packs do not wait for each other either: only the output address passes
// from one pack to the next, and one branch decides for all N blocks,
// which on text dense in tags is taken far more regularly than one per
// block.
//
// Steps of four blocks (SSE2, NEON, the words) have their masks made one
// step ahead: the compares of the next step go before the pack of this
// one, so that the branch on them is decided long before it is reached,
// and a processor that holds few instructions in flight finds work beside
// the pack's chain of look-ups. Other steps make them in turn: made ahead,
// they cost AVX2 a tenth of its speed on text with few tags, and AVX-512
// a third on plain text.
template <class Ops, std::size_t N>
BR2NL_INLINE Stepped copy_steps(char* in, const char* limit, const char* text_end, char* out, std::uint64_t carried) {
    constexpr std::size_t STEP = N * Ops::WIDTH;
    static_assert(STEP <= 64);
    // A block writes at most W bytes, and `out` has room for `limit - in`,
    // since no block has written more bytes than it read.
    const auto fits = [&](const char* p) {
        return limit - p >= static_cast<std::ptrdiff_t>(STEP) &&
               text_end - p >= static_cast<std::ptrdiff_t>(STEP + LOOKAHEAD);
    };
    Stepped s{in, out, carried};
    if constexpr (N < 4) {
        while (fits(s.in)) {
            const StepMasks masks = masks_of_step<Ops, N>(s.in);
            s = copy_step<Ops, N>(s.in, masks, s.out, s.carried);
            if constexpr (CopiesRuns<Ops>)
                if (masks.begins == 0) s = copy_runs_after<Ops>(s, limit, text_end);
        }
    } else {
        if (!fits(s.in)) return s;
        StepMasks masks = masks_of_step<Ops, N>(s.in);
        for (;;) {
            const bool more = fits(s.in + STEP);
            StepMasks next{};
            if (more) next = masks_of_step<Ops, N>(s.in + STEP);
            s = copy_step<Ops, N>(s.in, masks, s.out, s.carried);
            if constexpr (CopiesRuns<Ops>)
                if (masks.begins == 0) {
                    const Stepped runs = copy_runs_after<Ops>(s, limit, text_end);
                    if (runs.in != s.in) {
                        // The runs moved on: the step made ahead is not the next.
                        s = runs;
                        if (!fits(s.in)) break;
                        masks = masks_of_step<Ops, N>(s.in);
                        continue;
                    }
                }
            if (!more) break;
            masks = next;
        }
    }
    return s;
}

// Copies as yy_copy_portable() does (blocks.h), in steps of as many blocks
// as a 64-bit mask holds, then block by block, while a whole block and its
// lookahead lie before `limit` and `text_end`. A NUL is an ordinary byte:
// only the sentinel at text_end ends the text, and no block reads at or
// past it. Stops behind the last block, and behind the bytes its last tag
// took: at most LOOKAHEAD bytes past `limit`.
template <class Ops>
BR2NL_INLINE Copied copy_whole_blocks(char* in, const char* limit, const char* text_end, char* out) {
    constexpr std::size_t N = 64 / Ops::WIDTH;
    Stepped s = copy_steps<Ops, N>(in, limit, text_end, out, 0);
    if constexpr (N > 1) s = copy_steps<Ops, 1>(s.in, limit, text_end, s.out, s.carried);
    // The bytes the last block's last tag took are bits 0 on.
    return {s.in + std::bit_width(s.carried), s.out};
}

// The scanner's copier: whole blocks, then the narrower paths' up to
// `limit`. Every refill of 8192 bytes leaves up to a block and its
// lookahead behind the last whole block, which byte by byte would cost as
// much as the blocks before it where TAG_BEGIN is dense.
template <BlockOps Ops>
BR2NL_INLINE Copied copy_in_blocks(char* in, const char* limit, const char* text_end, char* out) {
    const Copied blocks = copy_whole_blocks<Ops>(in, limit, text_end, out);
    return Ops::NARROWER.copy(blocks.in, limit, text_end, blocks.out);
}

// Copies the n bytes at `from` to `to`, n at most W, in at most two
// moves of fixed size (which the compiler makes single loads and stores):
// the first and the last half of the largest half-block n fills. `to` may
// be `from` or lie before it: the last half is read before anything is
// written, and each move reads before it writes.
template <std::size_t W>
BR2NL_INLINE void copy_up_to(const char* from, std::size_t n, char* to) {
    if constexpr (W == 1) {
        if (n == 1) *to = *from;
    } else {
        constexpr std::size_t HALF = W / 2;
        if (n < HALF) return copy_up_to<HALF>(from, n, to);
        char last[HALF];
        std::memcpy(last, from + n - HALF, HALF);
        std::memmove(to, from, HALF);
        std::memcpy(to + n - HALF, last, HALF);
    }
}

// Ops::pack() of a block that is cut, fewer than WIDTH of whose bytes are
// kept, writing none past them: in place, they may be input still to be
// read. A masked store where the path has one, else a copy of the packed
// block.
template <class Ops>
BR2NL_INLINE std::size_t pack_cut_block(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
    if constexpr (PacksKeptBytes<Ops>) {
        return Ops::pack_kept(in, tags, keep, out);
    } else {
        char packed[Ops::WIDTH];
        const std::size_t kept = Ops::pack(in, tags, keep, packed);
        copy_up_to<Ops::WIDTH>(packed, kept, out);
        return kept;
    }
}

// The last block of a text: the W bytes that end at `text_end`, whose
// lanes before `in` were converted before. It has no lookahead, so its
// tags are found as tags_in_block() says for LAST, and it drops no byte
// of a next block. Only its kept bytes may be written, since `out` has
// room for no more: where they fill less than the block, they are packed
// into a block of their own and copied out, unless the Ops can store them
// alone.
template <class Ops>
BR2NL_INLINE char* copy_last_block(const char* block, const char* in, const char* text_end, char* out) {
    constexpr std::size_t W = Ops::WIDTH;
    const auto n = static_cast<std::size_t>(text_end - in);
    if (n == 0) return out;
    const std::uint64_t todo = BLOCK_MASK<W> >> (W - n) << (W - n);
    const std::uint64_t begins = Ops::equal(block, TAG_BEGIN) & todo;
    const std::uint64_t tags = begins ? tags_in_last_block<Ops>(block, begins) : 0;
    if (tags == 0) {
        copy_up_to<W>(in, n, out);
        return out + n;
    }
    const std::uint64_t keep = todo & ~dropped_by<W>(tags).here;
    if (n == W) return out + Ops::pack(block, tags, keep, out);
    return out + pack_cut_block<Ops>(block, tags, keep, out);
}

// The conversions' copier (FinalCopier in blocks.h) for a text of at least
// a block, which therefore needs no `text`: whole blocks, byte by byte the
// at most LOOKAHEAD - 1 bytes before the last block, which have their
// lookahead, and the last block.
template <BlockOps Ops>
BR2NL_INLINE std::size_t copy_blocks_in_text(char* in, const char* text_end, char* out) {
    constexpr auto BLOCK = static_cast<std::ptrdiff_t>(Ops::WIDTH);
    Copied copied = copy_whole_blocks<Ops>(in, text_end, text_end, out);
    const char* const last = text_end - BLOCK;
    if (copied.in < last) copied = yy_copy_portable(copied.in, last, text_end, copied.out);
    return static_cast<std::size_t>(copy_last_block<Ops>(last, copied.in, text_end, copied.out) - out);
}

// The conversions' copier: a text shorter than a block goes to the final
// copier of the next narrower path, Ops::NARROWER.
template <BlockOps Ops>
BR2NL_INLINE std::size_t copy_to_end(const char* text, char* in, const char* text_end, char* out) {
    if (text_end - text < static_cast<std::ptrdiff_t>(Ops::WIDTH))
        return Ops::NARROWER.copy_to_end(text, in, text_end, out);
    return copy_blocks_in_text<Ops>(in, text_end, out);
}

// The HTML mode's copier (HtmlCopier in blocks.h), over the same Ops.
//
// A tag of that mode runs up to HTML_TAG_MAX bytes, past any block, but
// nearly every one that real HTML writes is a short tag
// (html_short_tags.h), which the blocks decide as they decide the
// default mode's: a step is copied as it is, or left-packed with each
// short tag turned into its newline, without a branch on its tags. Each
// step asks where its candidates are (html_candidates.h): plain text and
// most steps of real HTML have none, and are copied. Only a step with
// one asks where its short tags are and where tags begin, a dozen
// compares more; a step whose every beginning is a short tag is packed.
// A question on TAG_BEGIN alone before the candidates would cost real
// HTML more than it saves plain text: a '<' every 24 bytes leaves a step
// in seven without one, a branch that goes either way at random. Only
// the portable path asks it, after a step without candidates, to copy
// the run behind a step without TAG_BEGIN with the C library, as its
// default mode does.
//
// A beginning that is no short tag goes to the recogniser
// (html/tag_length.h, through HtmlText, which turns down at once a
// candidate with no '>' in reach). One that is no tag is a '<' like any
// other, and its step goes on. At a longer tag the bytes before it are
// packed, the tag becomes its newline, and the steps go on behind it, at
// whatever byte that is: a tag is read once, and so is every byte of the
// text, in blocks or by the recogniser; a beginning that is no tag is
// read by the recogniser up to HTML_TAG_MAX bytes at most.
//
// The recogniser, not the blocks, meets the end of the text: where it
// cannot decide a candidate there (the input goes on, and the tag is cut),
// the copy stops at it, and what follows is the caller's, as the scanner's
// copier leaves a tag the end may cut. The last bytes, fewer than a block
// and its lookahead, are one block that ends at the end, every '<' of it
// a candidate, since its bytes behind the end are unknown.

// Where the HTML mode's steps are, and the bytes of the next block that a
// short tag took, as `carried` is for the default mode's.
struct HtmlStepped {
    Copied c;
    std::uint64_t carried;
};

// The candidates of a step's N blocks at `in`, block k in bits k * W on.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE std::uint64_t html_candidates_in_step(const char* in) {
    constexpr std::size_t W = Ops::WIDTH;
    if constexpr (N == 4 && MasksFourBlocksOfHtmlCandidates<Ops>) {
        return Ops::mask_of_4(Ops::html_candidate_lanes(in), Ops::html_candidate_lanes(in + W),
                              Ops::html_candidate_lanes(in + 2 * W), Ops::html_candidate_lanes(in + 3 * W));
    } else {
        std::uint64_t candidates = 0;
        for (std::size_t k = 0; k < N; ++k) candidates |= Ops::html_candidates(in + k * W) << (k * W);
        return candidates;
    }
}

#include "block_paths/html_step_masks.h"

// Whether a step of N blocks finds its shapes from its masks: where the
// Ops ask for it, in a step of four blocks, which crowd the registers; a
// single block's lanes fit, and with it in masks too open tags ran a
// fifth slower.
template <class Ops, std::size_t N>
concept HtmlShapesInStepMasks = FindsHtmlShapesInStepMasks<Ops> && N == 4;

// Which short tags the masks of a step hold as such: all, or only the
// two that begin with no open tag's beginning, "<br>" and "</br>". The
// others ("<br/>", "<br >", "<br />") are open tags too, which the steps
// behind an open tag decide with the rest (html_open_tags.h), so there
// they are left among the beginnings, and their compares out.
enum class HtmlShortTags { ALL, NOT_OPEN };

// The lanes of the W bytes at p where a tag that is not "<br>" begins,
// in the lane algebra A.
template <class A>
BR2NL_INLINE auto html_beginning_lanes(const char* p) {
    return A::either(A::either(A::template shape<HTML_OPEN_SPACE>(p), A::template shape<HTML_OPEN_SLASH>(p)),
                     A::either(A::template shape<HTML_OPEN_CONTROL>(p), A::template shape<HTML_CLOSE_OPEN>(p)));
}

// The short tags that WHICH names and the beginnings of the W bytes at p,
// which have HTML_LOOKAHEAD bytes behind them, in the lane algebra of the
// Ops (html_short_tags.h), or of a step's masks (HtmlStepMasks). The
// shapes' common bytes are the same expressions, which the compiler
// computes once.
template <class Ops, HtmlShortTags WHICH = HtmlShortTags::ALL>
BR2NL_INLINE HtmlTags html_tags_of(const char* p) {
    using A = typename Ops::HtmlLanes;
    if constexpr (WHICH == HtmlShortTags::NOT_OPEN) {
        const auto begins = html_beginning_lanes<A>(p);
        return {A::mask_of(A::template shape<HTML_BR>(p)), A::mask_of(A::template shape<HTML_CLOSE_BR>(p)), 0,
                A::mask_of(begins)};
    } else {
        const auto five = A::either(A::either(A::template shape<HTML_BR_SLASH>(p), A::template shape<HTML_BR_SPACE>(p)),
                                    A::template shape<HTML_CLOSE_BR>(p));
        const auto begins = html_beginning_lanes<A>(p);
        return {A::mask_of(A::template shape<HTML_BR>(p)), A::mask_of(five),
                A::mask_of(A::template shape<HTML_BR_SPACE_SLASH>(p)), A::mask_of(begins)};
    }
}

// An empty statement that may write memory: the loads written behind it
// read memory anew, behind it, instead of taking what was loaded before.
BR2NL_INLINE void load_anew() { asm volatile("" ::: "memory"); }

// The short tags and beginnings of a step's N blocks at `in`. Behind an
// open tag (HtmlShortTags::NOT_OPEN) they are found a block at a time
// where the Ops ask for it (StepsThroughOpenTagsByBlock): with every
// block's compares in flight beside the open tags', AVX2's registers
// spilled, and partial_tags ran 7% slower. The other steps lost 2% so.
template <FindsHtmlCandidates Ops, std::size_t N, HtmlShortTags WHICH = HtmlShortTags::ALL>
BR2NL_INLINE HtmlTags html_tags_in_step(const char* in) {
    if constexpr (HtmlShapesInStepMasks<Ops, N>) {
        return html_tags_of<HtmlStepMasks<Ops, N>, WHICH>(in);
    } else {
        constexpr std::size_t W = Ops::WIDTH;
        HtmlTags step{};
        for (std::size_t k = 0; k < N; ++k) {
            if (WHICH == HtmlShortTags::NOT_OPEN && StepsThroughOpenTagsByBlock<Ops> && k != 0) load_anew();
            const HtmlTags block = html_tags_of<Ops, WHICH>(in + k * W);
            step.four |= block.four << (k * W);
            step.five |= block.five << (k * W);
            step.six |= block.six << (k * W);
            step.begins |= block.begins << (k * W);
        }
        return step;
    }
}

// The same, for a step of four blocks, read anew from memory: with the
// compares it shares with the candidates', the compiler would compute
// them all before it knows whether the step has a candidate, and with
// four blocks of them in flight SSE2's sixteen registers spill, which
// costs plain text a third of its speed: load_anew() keeps every load of
// the short tags behind the branch.
template <FindsHtmlCandidates Ops, std::size_t N, HtmlShortTags WHICH>
BR2NL_INLINE HtmlTags html_tags_in_step_apart(const char* in) {
    load_anew();
    return html_tags_in_step<Ops, N, WHICH>(in);
}

// Where the open tags of the W bytes at p begin, and their ends and
// quotes (html_open_tags.h), as html_tags_of() finds the short tags.
template <class Ops>
BR2NL_INLINE HtmlOpenSpans html_open_spans_of(const char* p) {
    using A = typename Ops::HtmlLanes;
    const auto opens = A::either(A::template shape<HTML_OPEN_SPACE>(p), A::template shape<HTML_OPEN_SLASH>(p));
    const auto quotes = A::either(A::template shape<HTML_DOUBLE_QUOTE>(p), A::template shape<HTML_SINGLE_QUOTE>(p));
    return {A::mask_of(opens), A::mask_of(A::template shape<HTML_TAG_END>(p)), A::mask_of(quotes)};
}

// The same of a step's N blocks at `in`: asked only behind a step with a
// longer beginning, out of the steps that have none, so with no barrier;
// behind one, the compiler may share the loads and compares of the short
// tags'.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE HtmlOpenSpans html_open_spans_in_step(const char* in) {
    if constexpr (HtmlShapesInStepMasks<Ops, N>) {
        return html_open_spans_of<HtmlStepMasks<Ops, N>>(in);
    } else {
        constexpr std::size_t W = Ops::WIDTH;
        HtmlOpenSpans step{};
        for (std::size_t k = 0; k < N; ++k) {
            const HtmlOpenSpans block = html_open_spans_of<Ops>(in + k * W);
            step.opens |= block.opens << (k * W);
            step.ends |= block.ends << (k * W);
            step.quotes |= block.quotes << (k * W);
        }
        return step;
    }
}

// The short tags and beginnings of a step's N blocks at `in`, whose
// candidates are `candidates`: at least those that WHICH names.
template <FindsHtmlCandidates Ops, std::size_t N, HtmlShortTags WHICH = HtmlShortTags::ALL>
BR2NL_INLINE HtmlTags html_short_tags_in_step(const char* in, std::uint64_t candidates) {
    if constexpr (FindsHtmlTagsAtCandidates<Ops>)
        return html_tags_at_candidates(in, candidates);
    else if constexpr (N == 4)
        return html_tags_in_step_apart<Ops, N, WHICH>(in);
    else
        return html_tags_in_step<Ops, N, WHICH>(in);
}

// The bytes of a step of STEP bytes that its short tags leave out: each
// one's bytes past its first, which becomes the newline, up to its last,
// the '>'. For tags that do not overlap, the sum over them of 2^last -
// 2^first has exactly the bits from each first to before its last, and
// twice the sum those from behind each first to its last: one subtraction
// where shifts would take one a byte of each length. The sum is taken
// over 128 bits, as the last bytes of a step's last tag may lie in the
// next step.
template <std::size_t STEP>
constexpr Dropped dropped_by_short_tags(const HtmlTags& t) {
    static_assert(STEP <= 64 && HTML_SHORT_TAG_MAX == 6);
    const std::uint64_t firsts = t.four | t.five | t.six;
    const std::uint64_t lasts = t.four << 3 | t.five << 4 | t.six << 5;
    const std::uint64_t lasts_above = t.four >> 61 | t.five >> 60 | t.six >> 59;
    const std::uint64_t sum = lasts - firsts;
    const std::uint64_t sum_above = lasts_above - (lasts < firsts);
    const std::uint64_t twice = sum << 1;
    const std::uint64_t twice_above = sum_above << 1 | sum >> 63;
    if constexpr (STEP == 64)
        return {twice, twice_above};
    else
        return {twice & BLOCK_MASK<STEP>, twice >> STEP};
}

// Left-packs the lanes before `end` of the step at `in`, whose masks hold
// no lane from `end` on, and writes no byte at or past in + end, where the
// recogniser reads next: the blocks wholly before it are packed as they
// are, the one it cuts by pack_cut_block().
template <class Ops, std::size_t N>
BR2NL_INLINE char* pack_html_before(const char* in, std::uint64_t tags, std::uint64_t keep, std::size_t end,
                                    char* out) {
    constexpr std::size_t W = Ops::WIDTH;
    for (std::size_t at = 0; at < end; at += W) {
        const std::uint64_t block_tags = tags >> at & BLOCK_MASK<W>;
        const std::uint64_t block_keep = keep >> at & BLOCK_MASK<W>;
        out += end - at >= W ? Ops::pack(in + at, block_tags, block_keep, out)
                             : pack_cut_block<Ops>(in + at, block_tags, block_keep, out);
    }
    return out;
}

// The step at s.c.in, whose short tags are `tags` and whose bytes to
// leave out are `dropped`, left-packed.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE void pack_html_step(HtmlStepped& s, std::uint64_t tags, Dropped dropped) {
    constexpr std::size_t W = Ops::WIDTH;
    const std::uint64_t keep = BLOCK_MASK<N * W> & ~(dropped.here | s.carried);
    for (std::size_t k = 0; k < N; ++k)
        s.c.out += Ops::pack(s.c.in + k * W, tags >> (k * W) & BLOCK_MASK<W>, keep >> (k * W) & BLOCK_MASK<W>, s.c.out);
    s.c.in += N * W;
    s.carried = dropped.carried;
}

// The step at s.c.in left-packed up to its byte `first`, which in place
// is still to be read: its tags before it, `tags`, each turned into its
// newline, and the bytes `dropped` left out.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE void pack_html_up_to(HtmlStepped& s, std::uint64_t tags, std::uint64_t dropped, std::size_t first) {
    const std::uint64_t before = (std::uint64_t{1} << first) - 1;
    const std::uint64_t keep = before & ~(dropped | s.carried);
    s.c.out = pack_html_before<Ops, N>(s.c.in, tags & before, keep, first, s.c.out);
    s.c.in += first;
    s.carried = 0;
}

// The step at s.c.in with its short tags `t` and its beginnings that are
// none, `longer`, where each of those is an open tag that ends in the
// step without a quote: packed. A short tag inside an open one ends at
// its '>', so its bytes are among the open one's, left out. Where the
// step's end cuts the last, the step is packed up to it, and the next
// step begins there. False, with nothing done, where the recogniser must
// decide a beginning: one that is no open tag, a tag with a quote, or one
// that the step's end cuts at its first byte.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE bool pack_open_tags(HtmlStepped& s, const HtmlTags& t, std::uint64_t longer) {
    constexpr std::size_t STEP = N * Ops::WIDTH;
    const HtmlOpenSpans spans = html_open_spans_in_step<Ops, N>(s.c.in);
    if ((longer & ~spans.opens) != 0) return false;
    const HtmlOpenTags open = open_tags_to_first_ends<STEP>(longer, spans.ends);
    if ((open.dropped & spans.quotes) != 0) return false;
    const std::uint64_t tags = t.four | t.five | t.six | open.firsts;
    Dropped dropped = dropped_by_short_tags<STEP>(t);
    dropped.here |= open.dropped;
    if (!open.runs_on) {
        pack_html_step<Ops, N>(s, tags, dropped);
        return true;
    }
    const auto last = static_cast<std::size_t>(63 - std::countl_zero(open.firsts));
    if (last == 0) return false;
    pack_html_up_to<Ops, N>(s, tags, dropped.here, last);
    return true;
}

// Whether a step's N blocks at `in` hold no TAG_BEGIN: one mask of their
// compares or-ed together, which share the candidates' first compare.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE bool html_step_is_plain(const char* in) {
    using A = typename Ops::HtmlLanes;
    auto begins = A::template shape<HTML_TAG_BEGIN>(in);
    for (std::size_t k = 1; k < N; ++k)
        begins = A::either(begins, A::template shape<HTML_TAG_BEGIN>(in + k * Ops::WIDTH));
    return A::mask_of(begins) == 0;
}

// Whether a step of STEP bytes at `in` and its lookahead lie before
// `text_end`.
template <std::size_t STEP>
constexpr bool html_step_in_reach(const char* in, const char* text_end) {
    return text_end - in >= static_cast<std::ptrdiff_t>(STEP + HTML_LOOKAHEAD);
}

// After this many steps in a row without TAG_BEGIN the text is likely
// plain for a while, and the steps ask only where TAG_BEGIN is, as the
// default mode does, until a step holds one: one compare a block where
// the candidates take five. A question on TAG_BEGIN at every step would go
// either way at random on real HTML, a step in seven of which has none;
// counted, it sends the steps there only on a run of plain text.
inline constexpr std::size_t HTML_PLAIN_STEPS = 8;

// Text with an open tag (html_open_tags.h) is likely to have more near,
// and the steps behind one pack the open tags of every step until this
// many in a row have none ("<br/>" and the other open-shaped short tags
// count among them there, HtmlShortTags::NOT_OPEN).
inline constexpr std::size_t HTML_OPEN_STEPS = 8;

// Steps of N blocks while a step and its lookahead lie before `text_end`,
// up to a step with a tag's beginning that is no short tag: true there,
// its masks in `found`. A function of its own, and one that calls none but
// the portable path's runs: a call in its loop would have the compiler
// keep the vector constants of the compares in memory, as the callee may
// overwrite every vector register, which cost AVX-512 two fifths of its
// speed on plain text.
template <FindsHtmlCandidates Ops, std::size_t N>
__attribute__((noinline)) bool html_steps_to_longer_beginning(HtmlStepped& stepped, const char* text_end,
                                                              HtmlTags& found) {
    constexpr std::size_t W = Ops::WIDTH;
    constexpr std::size_t STEP = N * W;
    // The steps work on a copy, given back on return: the output's stores
    // may write any object, so the compiler would read and write the
    // caller's after each of them, a chain through memory every step.
    HtmlStepped s = stepped;
    Copied& c = s.c;
    const auto copy_step_as_it_is = [&c] {
        for (std::size_t k = 0; k < N; ++k) Ops::copy(c.in + k * W, c.out + k * W);
        c.in += STEP;
        c.out += STEP;
    };
    const auto in_reach = [&c, text_end] { return html_step_in_reach<STEP>(c.in, text_end); };
    // Steps in a row without TAG_BEGIN, counted without a branch.
    std::size_t plain_steps = 0;
    while (in_reach()) {
        const std::uint64_t candidates = html_candidates_in_step<Ops, N>(c.in);
        if (s.carried == 0 && candidates == 0) {
            const bool plain = html_step_is_plain<Ops, N>(c.in);
            copy_step_as_it_is();
            if constexpr (CopiesHtmlRuns<Ops>) {
                if (plain) c = Ops::copy_html_runs(c.in, text_end, c.out);
            } else {
                plain_steps = (plain_steps + 1) * plain;
                if (plain_steps == HTML_PLAIN_STEPS) {
                    while (in_reach() && html_step_is_plain<Ops, N>(c.in)) copy_step_as_it_is();
                    plain_steps = 0;
                }
            }
            continue;
        }
        const HtmlTags t = html_short_tags_in_step<Ops, N>(c.in, candidates);
        const std::uint64_t tags = t.four | t.five | t.six;
        const std::uint64_t undecided = t.begins & ~tags;
        if (undecided != 0) {
            stepped = s;
            found = t;
            return true;
        }
        if ((tags | s.carried) == 0)
            copy_step_as_it_is();
        else
            pack_html_step<Ops, N>(s, tags, dropped_by_short_tags<STEP>(t));
    }
    stepped = s;
    return false;
}

// Steps of N blocks behind an open tag, each packed with its open tags
// by pack_open_tags(), which the steps to a longer beginning leave to
// their caller: there, whether a step holds one would go either way at
// random in text that has them, a branch that cost such text a third of
// its speed. False after HTML_OPEN_STEPS steps in a row without an open
// tag, or where a step and its lookahead no longer lie before
// `text_end`; true at a step whose beginnings the recogniser must
// decide, its masks in `found`. Out of the other steps' function, whose
// registers the packing would crowd: AVX-512 lost a fifth of its speed
// on real HTML with it inside.
template <FindsHtmlCandidates Ops, std::size_t N>
__attribute__((noinline)) bool html_steps_through_open_tags(HtmlStepped& stepped, const char* text_end,
                                                            HtmlTags& found) {
    constexpr std::size_t W = Ops::WIDTH;
    constexpr std::size_t STEP = N * W;
    HtmlStepped s = stepped;  // a copy, as the other steps work on one
    Copied& c = s.c;
    std::size_t steps_without_open_tags = 0;
    while (steps_without_open_tags < HTML_OPEN_STEPS && html_step_in_reach<STEP>(c.in, text_end)) {
        const std::uint64_t candidates = html_candidates_in_step<Ops, N>(c.in);
        const HtmlTags t = html_short_tags_in_step<Ops, N, HtmlShortTags::NOT_OPEN>(c.in, candidates);
        const std::uint64_t undecided = t.begins & ~(t.four | t.five | t.six);
        if (!pack_open_tags<Ops, N>(s, t, undecided)) {
            stepped = s;
            found = t;
            return true;
        }
        steps_without_open_tags = (steps_without_open_tags + 1) * (undecided == 0);
    }
    stepped = s;
    return false;
}

// Steps of N blocks while a step and its lookahead lie before `text_end`.
// A step whose beginnings that are no short tags are all open tags in
// reach is packed with them (pack_open_tags(), out here where the steps'
// loop makes no call for it), and the steps behind it pack every step's
// open tags while such tags are near. Otherwise the recogniser decides
// those beginnings in turn; one that is no tag is a '<' like any other,
// and its step goes on past it. At a tag, the bytes before it are packed
// (pack_html_before()), so that in place the recogniser reads the input
// as it was, and the steps go on behind it.
template <FindsHtmlCandidates Ops, std::size_t N>
BR2NL_INLINE bool copy_html_steps(HtmlStepped& s, HtmlText& text) {
    constexpr std::size_t STEP = N * Ops::WIDTH;
    Copied& c = s.c;
    HtmlTags t;
    bool open_tags_near = false;
    for (;;) {
        if (open_tags_near) {
            // False after a run of steps without open tags, and at the
            // steps' end, where the other steps see it too.
            open_tags_near = html_steps_through_open_tags<Ops, N>(s, text.end(), t);
            if (!open_tags_near) continue;
        } else if (!html_steps_to_longer_beginning<Ops, N>(s, text.end(), t)) {
            break;
        }
        const std::uint64_t tags = t.four | t.five | t.six;
        std::uint64_t longer = t.begins & ~tags;
        // The open tags' steps stop only at a step pack_open_tags() turned down.
        if (!open_tags_near && pack_open_tags<Ops, N>(s, t, longer)) {
            // The portable path's lanes cost more than the branch saves.
            open_tags_near = !FindsHtmlTagsAtCandidates<Ops>;
            continue;
        }
        std::size_t length = HTML_NO_TAG;
        while (longer != 0 && (length = text.tag_length(c.in + std::countr_zero(longer))) == HTML_NO_TAG)
            longer &= longer - 1;
        const Dropped dropped = dropped_by_short_tags<STEP>(t);
        if (longer == 0) {
            pack_html_step<Ops, N>(s, tags, dropped);
            continue;
        }
        // A longer tag, or one the text's end leaves undecided: the short
        // tags before it end before it, as no short tag holds a '<' past
        // its first byte, and the bytes before it are packed without a
        // write at or past it, which in place is still to be read.
        pack_html_up_to<Ops, N>(s, tags, dropped.here, static_cast<std::size_t>(std::countr_zero(longer)));
        if (length == HTML_UNDECIDED) return false;
        *c.out++ = '\n';
        c.in += length;
    }
    return true;
}

// The last bytes from `in`, fewer than a block and its lookahead, in the
// block that ends at `text_end`: the bytes before that block one by one
// (at most HTML_LOOKAHEAD - 1 of them, with the text's end behind them
// for the recogniser), then the block's lanes from `in`
// on, every '<' a candidate. The lanes' compare is made once: the output
// stays before `in`, so the bytes from `in` on are as they were loaded.
template <FindsHtmlCandidates Ops>
BR2NL_INLINE Copied copy_html_last_block(Copied c, HtmlText& text) {
    constexpr std::size_t W = Ops::WIDTH;
    const char* const text_end = text.end();
    const char* const block = text_end - W;
    if (!copy_html_bytes(c, block, text)) return c;
    const std::uint64_t begins = Ops::equal(block, HTML_BEGIN);
    while (c.in < text_end) {
        const auto done = static_cast<std::size_t>(c.in - block);
        const std::uint64_t candidates = begins >> done << done;
        const char* const next = candidates ? block + std::countr_zero(candidates) : text_end;
        const auto plain = static_cast<std::size_t>(next - c.in);
        copy_up_to<W>(c.in, plain, c.out);
        c.in += plain;
        c.out += plain;
        if (c.in == text_end || !convert_html_candidate(c.in, text, c.out)) break;
    }
    return c;
}

// The HTML mode's copier: steps of as many blocks as a 64-bit mask holds,
// then single blocks, then the last block, behind the bytes that the
// steps' last short tag took; a text shorter than a block goes to the next
// narrower path's.
template <FindsHtmlCandidates Ops>
BR2NL_INLINE Copied copy_html_to_end(const char* text, char* in, const char* text_end, bool input_ends, char* out) {
    constexpr std::size_t N = 64 / Ops::WIDTH;
    if (text_end - text < static_cast<std::ptrdiff_t>(Ops::WIDTH))
        return Ops::NARROWER.copy_html(text, in, text_end, input_ends, out);
    HtmlStepped s{{in, out}, 0};
    HtmlText html(text_end, input_ends);
    if (!copy_html_steps<Ops, N>(s, html)) return s.c;
    if constexpr (N > 1)
        if (!copy_html_steps<Ops, 1>(s, html)) return s.c;
    s.c.in += std::bit_width(s.carried);
    return copy_html_last_block<Ops>(s.c, html);
}
