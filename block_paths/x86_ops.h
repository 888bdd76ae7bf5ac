// The x86 paths' Ops (ops.h), written once over a thin layer of the
// instructions they use, so that a path's compares, tags and packs are the
// same code whether the layer is the processor's (the path's file) or its
// emulation (x86_emulated.h).
//
// Included as kernel.h is, after it, in each namespace that instantiates
// it and inside the path's target region for its native layer: no include
// guard. Include pack_tables.h and x86_shape.h first.
//
// A layer L of W bytes (L::WIDTH) has the vector type L::Vec, and L::Lanes
// for what a compare gives: a vector of 0xff or 0 lanes, or a mask of W
// bits (AVX-512). Lanes are numbered from the lowest address, as a load
// reads them. Every path's layer has
//   load(p), store(p, v)              the W bytes at p
//   bytes(c)                          W copies of c
//   equal(a, b)                       the lanes where a and b are equal
//   mask_of(lanes)                    bit i for lane i
//   either(a, b)                      or (the HTML mode's candidates)
// A path that finds tags by case, also
//   both(a, b), either(a, b), differ(a, b)   and, or, exclusive or
//   shifted<N>(v)                     v's lanes N places toward lane 0,
//                                     zeros into the last N
// One that packs in registers (16 bytes), also
//   rows(lower, upper)                the 8 bytes at each address, as
//                                     numbers, in the lower and upper halves
//   shift_right_64<BITS>(v)           each 64-bit half shifted right
//   but_not(a, b)                     b and not a
//   store_halves(v, out, upper_at)    the lower half at out, then the
//                                     upper half at out + upper_at
// One that packs by shuffle (32 bytes, two halves of the 16-byte layer
// L::Half), also
//   repeat_32(n), repeat_64(a, b, c, d)   n in every 4 bytes; a to d in
//                                     turn in every 8
//   lane_bits()                       repeat_64 of LANE_BITS four times
//   shuffle(v, rows)                  within each 16 bytes, lane i takes
//                                     v's lane rows[i] % 16 of the same 16,
//                                     or 0 where rows[i] has bit 7 set
//   blend(lanes, a, b)                b where lanes are set, else a
//   join(lower, upper), lower(v), upper(v)   the two halves
//   popcount(m)                       the bits set in m
// One that packs by compress (64 bytes), also
//   blend(lanes, a, b), popcount(m)   as above, lanes a mask
//   compress(keep, v)                 the lanes of keep moved to the front,
//                                     in order, zeros behind them
//   store_first(p, stored, v)         only the lanes of `stored`
// One whose compares give masks (64 bytes), for the HTML mode's shapes
// (HtmlDifferenceLanes), also
//   differ(a, b), or_differ(acc, a, b)    a ^ b; acc | (a ^ b)
//   least(a, b)                       each lane's smaller byte
//   zeros(v)                          the mask of v's zero lanes

// A layer with the HTML mode's differences (AVX-512's).
template <class L>
concept FindsZeroLanes = requires(typename L::Vec v) {
    L::or_differ(v, v, v);
    L::least(v, v);
    L::zeros(v);
};

// The Ops of the x86 path `Shape` over the layer L, its narrower path's
// instructions run as HOW.
template <class L, X86Shape Shape, Instructions HOW>
struct X86Ops {
    using Vec = typename L::Vec;
    static constexpr std::size_t WIDTH = Shape::WIDTH;
    static_assert(L::WIDTH == WIDTH);
    static constexpr bool COPIES_TAGLESS_BLOCKS = Shape::PACK != X86Pack::BY_COMPRESS;
    static constexpr BlockCopiers NARROWER = Shape::template NARROWER<HOW>;
    // The HTML shapes from a step's masks (html_step_masks.h) on SSE2
    // alone: AVX2 and AVX-512 ran slower so, their masks costing more than
    // the compares that they save.
    static constexpr bool HTML_SHAPES_IN_STEP_MASKS = WIDTH == 16;
    // Behind an open tag, the short tags a block at a time on AVX2 alone:
    // SSE2 takes them from the step's masks, and AVX-512 has one block a
    // step.
    static constexpr bool HTML_OPEN_STEPS_BY_BLOCK = WIDTH == 32;

    BR2NL_INLINE static std::uint64_t equal(const char* p, char byte) {
        return L::mask_of(L::equal(L::load(p), L::bytes(byte)));
    }

    BR2NL_INLINE static void copy(const char* in, char* out) { L::store(out, L::load(in)); }

    // The tags of the block at p, lane by lane as is_tag_middle() tells a
    // tag's middle bytes: the middle bytes take two compares, an or and an
    // exclusive or where comparing each tag's own takes four compares and
    // their ands, and the loop keeps two constants fewer in registers.
    BR2NL_INLINE static std::uint64_t tags(const char* p) requires Shape::TAGS_BY_CASE {
        return tags_of(L::load(p), L::load(p + 1), L::load(p + 2), L::load(p + 3));
    }

    // The last block of a text has no bytes behind it: the block moved by
    // one to three lanes stands for them, zeros shifted in, which no tag
    // holds.
    BR2NL_INLINE static std::uint64_t last_tags(const char* p) requires Shape::TAGS_BY_CASE {
        const Vec first = L::load(p);
        return tags_of(first, L::template shifted<1>(first), L::template shifted<2>(first),
                       L::template shifted<3>(first));
    }

    // The lanes where a tag's four bytes are `first` to `fourth`.
    BR2NL_INLINE static std::uint64_t tags_of(Vec first, Vec second, Vec third, Vec fourth) {
        static_assert(TAG_MIDDLES_BY_CASE);
        const auto folded = L::equal(L::either(second, L::bytes(CASE_BIT)), L::bytes(TAG_SECOND_FOLDED));
        const auto same_case = L::equal(L::differ(second, third), L::bytes(TAG_MIDDLE_DIFFERENCE));
        const auto ends = L::both(L::equal(first, L::bytes(TAG_BEGIN)), L::equal(fourth, L::bytes(TAG_LAST)));
        return L::mask_of(L::both(ends, L::both(folded, same_case)));
    }

    // The HTML mode's candidates (html_candidates.h) of the block at p,
    // which has its lookahead: '<', then "br" or "/b" with their cases
    // folded, five compares of the block and the block shifted by one and
    // by two; on AVX-512, the two shapes of html_short_tags.h, whose
    // differences the short tags' shapes go on from.
    BR2NL_INLINE static std::uint64_t html_candidates(const char* p) {
        if constexpr (FindsZeroLanes<L>) {
            return HtmlLanes::mask_of(HtmlLanes::either(HtmlLanes::template shape<HTML_CANDIDATE_OPEN>(p),
                                                        HtmlLanes::template shape<HTML_CANDIDATE_CLOSE>(p)));
        } else {
            const Vec second = L::load(p + 1);
            const Vec third = L::either(L::load(p + 2), L::bytes(CASE_BIT));
            const auto begins = L::equal(L::load(p), L::bytes(HTML_BEGIN));
            const auto b = L::equal(L::either(second, L::bytes(CASE_BIT)), L::bytes(HTML_B_FOLDED));
            const auto r = L::equal(third, L::bytes(HTML_R_FOLDED));
            const auto slash = L::equal(second, L::bytes(HTML_SLASH));
            const auto slash_b = L::equal(third, L::bytes(HTML_B_FOLDED));
            return L::mask_of(L::both(begins, L::either(L::both(b, r), L::both(slash, slash_b))));
        }
    }

    // The bytes at p + I as the I-th compare of the shape S takes them:
    // with its `ors` set.
    template <const HtmlShape& S, std::size_t I>
    BR2NL_INLINE static Vec html_shape_byte(const char* p) {
        if constexpr (S.ors[I] != 0)
            return L::either(L::load(p + I), L::bytes(static_cast<char>(S.ors[I])));
        else
            return L::load(p + I);
    }

    // The HTML mode's compares as a lane algebra (html_short_tags.h) on
    // SSE2 and AVX2: a shape's lanes are its bytes' compares, and-ed.
    struct HtmlCompareLanes {
        BR2NL_INLINE static std::uint64_t mask_of(Vec lanes) { return L::mask_of(lanes); }
        BR2NL_INLINE static Vec either(Vec a, Vec b) { return L::either(a, b); }
        BR2NL_INLINE static Vec take(Vec text, Vec byte) { return L::equal(text, byte); }
        BR2NL_INLINE static Vec also_take(Vec lanes, Vec text, Vec byte) {
            return L::both(lanes, L::equal(text, byte));
        }
    };

    // On AVX-512, a shape's lanes are its bytes' differences from the
    // text's, or-ed: zero where it matches. That is one three-way logic
    // operation a byte in vector registers, where compares into masks and
    // their ands crowd the eight mask registers, and the compiler moved
    // masks between them and the general registers nineteen times a
    // step: the tags text went from 9 to 15 GB/s.
    struct HtmlDifferenceLanes {
        BR2NL_INLINE static std::uint64_t mask_of(Vec lanes) { return L::zeros(lanes); }
        BR2NL_INLINE static Vec either(Vec a, Vec b) { return L::least(a, b); }
        BR2NL_INLINE static Vec take(Vec text, Vec byte) { return L::differ(text, byte); }
        BR2NL_INLINE static Vec also_take(Vec lanes, Vec text, Vec byte) { return L::or_differ(lanes, text, byte); }
    };

    // The shapes in the algebra A: the lanes of a shape's first byte, and
    // each byte behind it taken into them.
    template <class A>
    struct HtmlShapeLanes : A {
        using Lanes = Vec;

        template <const HtmlShape& S>
        BR2NL_INLINE static Lanes shape(const char* p) {
            return [p]<std::size_t... I>(std::index_sequence<I...>) {
                Lanes lanes = A::take(html_shape_byte<S, 0>(p), L::bytes(S.bytes[0]));
                ((lanes = A::also_take(lanes, html_shape_byte<S, I + 1>(p), L::bytes(S.bytes[I + 1]))), ...);
                return lanes;
            }
            (std::make_index_sequence<S.length - 1>());
        }
    };

    using HtmlLanes = HtmlShapeLanes<std::conditional_t<FindsZeroLanes<L>, HtmlDifferenceLanes, HtmlCompareLanes>>;

    BR2NL_INLINE static std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        if constexpr (Shape::PACK == X86Pack::IN_REGISTERS)
            return pack_in_registers(in, tags, keep, out);
        else if constexpr (Shape::PACK == X86Pack::BY_SHUFFLE)
            return pack_by_shuffle(in, tags, keep, out);
        else
            return pack_by_compress(in, tags, keep, out);
    }

    // For a block that the text's end or a tag's beginning cuts, so that
    // fewer than 64 of its bytes are kept and the shift is less than 64.
    BR2NL_INLINE static std::size_t pack_kept(const char* in, std::uint64_t tags, std::uint64_t keep,
                                              char* out) requires(Shape::PACK == X86Pack::BY_COMPRESS) {
        const auto kept = static_cast<std::size_t>(L::popcount(keep));
        const std::uint64_t stored = (std::uint64_t{1} << kept) - 1;
        L::store_first(out, stored, L::compress(keep, newlined(in, tags)));
        return kept;
    }

  private:
    // One of pack_8()'s steps in both halves at once, as the 64-bit shift
    // stays within its half: the bytes `movers` picks move SHIFT places
    // toward the front, over the bytes there, which are left out. The
    // stayers are the complement of the movers shifted, one operation
    // where a second row would be a load.
    template <int SHIFT>
    BR2NL_INLINE static Vec move_toward_front(Vec x, Vec movers) {
        const Vec moved = L::template shift_right_64<8 * SHIFT>(L::both(x, movers));
        return L::either(moved, L::but_not(L::template shift_right_64<8 * SHIFT>(movers), x));
    }

    // Without a byte shuffle both halves are left-packed in one register,
    // as pack_8() packs each, after each tag's first byte, a TAG_BEGIN,
    // became the newline by an exclusive or from a table.
    BR2NL_INLINE static std::size_t pack_in_registers(const char* in, std::uint64_t tags, std::uint64_t keep,
                                                      char* out) {
        static_assert(WIDTH == 16);
        const unsigned lower = keep & 0xff;
        const unsigned upper = keep >> 8 & 0xff;
        Vec x = L::differ(L::load(in), L::rows(&NEWLINES[tags & 0xff], &NEWLINES[tags >> 8 & 0xff]));
        x = move_toward_front<1>(x, L::rows(&PACK_STEPS.movers[0][lower], &PACK_STEPS.movers[0][upper]));
        x = move_toward_front<2>(x, L::rows(&PACK_STEPS.movers[1][lower], &PACK_STEPS.movers[1][upper]));
        x = move_toward_front<4>(x, L::rows(&PACK_STEPS.movers[2][lower], &PACK_STEPS.movers[2][upper]));
        const std::size_t lower_count = KEPT_COUNTS[lower];
        L::store_halves(x, out, lower_count);
        return lower_count + KEPT_COUNTS[upper];
    }

    // The lanes of a 32-bit mask: lane i takes mask byte i / 8 by a shuffle
    // within each 16 bytes, then tests its own bit.
    BR2NL_INLINE static typename L::Lanes lanes_of(std::uint64_t mask) {
        const Vec spread = L::shuffle(L::repeat_32(static_cast<std::uint32_t>(mask)),
                                      L::repeat_64(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
        const Vec bit = L::lane_bits();
        return L::equal(L::both(spread, bit), bit);
    }

    // The shuffle rows of 16 bytes whose keep mask is `keep16`: the lower
    // row for the lower 8 bytes, the upper row for the upper 8.
    BR2NL_INLINE static auto rows_16(unsigned keep16) {
        return L::Half::rows(&PACK_ROWS[keep16 & 0xff], &UPPER_PACK_ROWS[keep16 >> 8 & 0xff]);
    }

    // Left-packs by table, both halves in one shuffle: within each 16
    // bytes, the lower row packs its lower 8 bytes and the upper row its
    // upper 8. The four runs are stored behind each other; where each
    // begins is a count of the keep mask's bits below it, so that no store
    // waits for another.
    BR2NL_INLINE static std::size_t pack_by_shuffle(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        static_assert(WIDTH == 32);
        const Vec newlined = L::blend(lanes_of(tags), L::load(in), L::bytes('\n'));
        const auto kept = static_cast<unsigned>(keep);
        const Vec packed = L::shuffle(newlined, L::join(rows_16(kept & 0xffff), rows_16(kept >> 16)));
        L::Half::store_halves(L::lower(packed), out, L::popcount(kept & 0xff));
        L::Half::store_halves(L::upper(packed), out + L::popcount(kept & 0xffff), L::popcount(kept >> 16 & 0xff));
        return L::popcount(kept);
    }

    // One compress leaves out the bytes behind each tag's first one, which
    // a blend has turned into the newline.
    BR2NL_INLINE static Vec newlined(const char* in, std::uint64_t tags) {
        return L::blend(tags, L::load(in), L::bytes('\n'));
    }

    BR2NL_INLINE static std::size_t pack_by_compress(const char* in, std::uint64_t tags, std::uint64_t keep,
                                                     char* out) {
        L::store(out, L::compress(keep, newlined(in, tags)));
        return L::popcount(keep);
    }
};

// The longest text that the conversions copy as a short one: up to four
// of AVX2's steps, whose copy runs each instruction a few times at most.
// Measured, 64 and 256 bytes both took less time that way.
inline constexpr std::ptrdiff_t SHORT_TEXT_MAX = 256;

// An x86 path's blocks of a text that the input ends with, in a function
// of their own, so that the registers they need are saved only when there
// are blocks. A text of at most SHORT_TEXT_MAX bytes goes through ShortOps,
// the same instructions with their constants taken another way (see the
// AVX2 path).
template <class Ops, class ShortOps>
__attribute__((noinline)) std::size_t copy_blocks_apart(const char* text, char* in, const char* text_end, char* out) {
    if constexpr (!std::is_same_v<Ops, ShortOps>)
        if (text_end - text <= SHORT_TEXT_MAX) return copy_blocks_in_text<ShortOps>(in, text_end, out);
    return copy_blocks_in_text<Ops>(in, text_end, out);
}

// An x86 path's final copier: a text too short for a block goes to the
// narrower path before anything else.
template <class Ops, class ShortOps = Ops>
BR2NL_INLINE std::size_t copy_to_end_x86(const char* text, char* in, const char* text_end, char* out) {
    if (text_end - text < static_cast<std::ptrdiff_t>(Ops::WIDTH))
        return Ops::NARROWER.copy_to_end(text, in, text_end, out);
    return copy_blocks_apart<Ops, ShortOps>(text, in, text_end, out);
}

// Defines the native copiers of the path BR2NL_TARGET_PATH, inside its
// target region, over NS::X86Ops<NS::LAYER, SHAPE>, NS the namespace where
// this file and the kernel are included.
#define BR2NL_NATIVE_X86_COPIERS(NS, LAYER, SHAPE)                                                  \
    BR2NL_COPIERS(BR2NL_TARGET_PATH, br2nl::Instructions::NATIVE,                                   \
                  (NS::copy_in_blocks<NS::X86Ops<NS::LAYER, SHAPE, br2nl::Instructions::NATIVE>>),  \
                  (NS::copy_to_end_x86<NS::X86Ops<NS::LAYER, SHAPE, br2nl::Instructions::NATIVE>>), \
                  (NS::copy_html_to_end<NS::X86Ops<NS::LAYER, SHAPE, br2nl::Instructions::NATIVE>>))
