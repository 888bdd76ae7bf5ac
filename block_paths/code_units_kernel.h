// The block paths' kernel over code units of two and four bytes (the
// copiers of code_units.h), written once over the unit layer of a path.
//
// The byte kernel's reasoning (kernel.h) holds for code units read as
// bytes: every byte of a tag, and of an HTML candidate, is ASCII and not
// NUL. So a step of UNIT_STEP units is narrowed to bytes with saturation,
// which keeps the units 0-255 and turns every other unit into 0 or 0xff
// (which of the two depends on the instruction), none of them a byte of a
// tag or a candidate: a unit 0x13C is no TAG_BEGIN. Narrowing keeps each
// unit exact where a compare of the low bytes alone would not, and makes
// a step of 128 or 256 bytes one of 64 bytes, whose compares give one
// 64-bit mask, as the byte kernel's steps do.
//
// In the default mode a step's tags are found from the masks of its bytes
// equal to TAG_BEGIN and to each tag's later bytes, those masks shifted
// by one to three lanes, their last lanes taken from the next step's
// masks, which are made one step ahead. A step without a tag is copied as
// it is; in one with tags, the runs between them are. A tag reaching into
// the next step makes it begin behind the tag. For a large output, the
// lines that steps without a tag fill are streamed past the cache
// (StreamedOutput).
//
// In the HTML mode a candidate is found by the same masks, and in the last
// two lanes of a step any TAG_BEGIN is one: the recogniser turns down what
// is none. The copier stops at the first candidate, which the recogniser
// decides, and is called again behind it.
//
// The unit layer U of a path gives:
//   U::Step                   a step narrowed to bytes, in registers
//   U::narrow(p)              the step at p, of 2- or 4-byte units
//   U::equal(step, byte)      the mask of the step's bytes equal to byte,
//                             bit i for unit i
//   U::copy(in, out)          the step's units at in to out, read before
//                             they are written, so `out` may be `in` or
//                             lie before it
//   U::STREAMS<Unit>          whether `convert_streamed` of such units
//                             streams, and then:
//   U::stream_line(in, line)  the CACHE_LINE bytes at in to the line at
//                             `line`, past the cache, read before written
//   U::fence()                which orders those stores before later ones
//
// Streaming is worth it only where the kernel outruns memory: then each
// line of output that goes through the cache is first read from memory,
// half as much traffic again as the text and the output themselves.
//
// Included, as kernel.h is, once inside each namespace that instantiates
// it, and inside the path's target region for its native layer: no
// include guard. Include code_units.h and ops.h first.

// The masks of a step's bytes that a tag is found from: TAG_BEGIN, and
// each tag's byte i + 1 in later[t][i].
struct UnitStepMasks {
    std::uint64_t begins;
    std::uint64_t later[TAGS.count][LOOKAHEAD];
};

template <class U>
BR2NL_INLINE UnitStepMasks unit_step_masks(const typename U::Step& step) {
    UnitStepMasks m{};
    m.begins = U::equal(step, TAG_BEGIN);
    for (std::size_t t = 0; t < TAGS.count; ++t)
        for (std::size_t i = 0; i < LOOKAHEAD; ++i) m.later[t][i] = U::equal(step, TAGS.bytes[t][i + 1]);
    return m;
}

// The tags of the step whose masks are `here`; `ahead` are the masks of
// the units from `ahead_at` on past the step's end, 0 to UNIT_STEP -
// LOOKAHEAD, so that the units behind the step are their bits `ahead_at` on.
BR2NL_INLINE std::uint64_t tags_of_unit_step(const UnitStepMasks& here, const UnitStepMasks& ahead, unsigned ahead_at) {
    std::uint64_t tags = 0;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        std::uint64_t m = here.begins;
        for (std::size_t i = 1; i < TAG_LENGTH; ++i)
            m &= here.later[t][i - 1] >> i | ahead.later[t][i - 1] >> ahead_at << (UNIT_STEP - i);
        tags |= m;
    }
    return tags;
}

// Copies `n` units from `in` to `out`, which lies at or before `in`, or
// apart from it.
template <class Unit>
BR2NL_INLINE void move_units(const Unit* in, std::size_t n, Unit* out) {
    std::memmove(out, in, n * sizeof(Unit));
}

// Where a step with tags left off: behind its last unit written, and the
// units of the next step that its last tag took.
template <class Unit>
struct UnitStepCopied {
    Unit* out;
    std::size_t carried;
};

// The step at `step`, whose `tags` are known and whose first `carried`
// units a tag before it took, copied with each tag turned into a newline.
template <class Unit>
BR2NL_INLINE UnitStepCopied<Unit> copy_around_tags(const Unit* step, std::uint64_t tags, std::size_t carried,
                                                   Unit* out) {
    std::size_t from = carried;
    for (; tags != 0; tags &= tags - 1) {
        // A tag's later units are no TAG_BEGIN: no tag begins in the ones carried.
        const auto at = static_cast<std::size_t>(std::countr_zero(tags));
        move_units(step + from, at - from, out);
        out += at - from;
        *out++ = static_cast<Unit>('\n');
        from = at + TAG_LENGTH;
    }
    if (from >= UNIT_STEP) return {out, from - UNIT_STEP};
    move_units(step + from, UNIT_STEP - from, out);
    return {out + (UNIT_STEP - from), 0};
}

// Where the default mode's output goes, a whole step or a step's runs
// around its tags at a time: through the cache, or streamed past it.
//
// CachedOutput stores through the cache: each whole step by U::copy, the
// runs by move_units.
template <class U, class Unit>
struct CachedOutput {
    Unit* out;

    BR2NL_INLINE void whole_step(const Unit* step) {
        U::copy(step, out);
        out += UNIT_STEP;
    }
    // Returns the units of the next step that the step's last tag took.
    BR2NL_INLINE std::size_t around_tags(const Unit* step, std::uint64_t tags, std::size_t carried) {
        const UnitStepCopied<Unit> copied = copy_around_tags(step, tags, carried, out);
        out = copied.out;
        return copied.carried;
    }
    // `next` is the step behind the last one copied.
    BR2NL_INLINE Unit* finish(const Unit*) { return out; }
};

// StreamedOutput stores every cache line that whole steps fill whole past
// the cache (U::stream_line), so that an output too large to stay in it
// costs no read of each line before the line is overwritten. A line is
// stored by one stream or by plain stores alone: a stream writes all of
// it, so the lines that a step with tags writes part of, and the output's
// first and last, which may hold bytes beside it, take plain stores.
template <class U, class Unit>
struct StreamedOutput {
    Unit* out;
    // Every output byte before `stored` is stored. Those from it to `out`,
    // fewer than a line, wait for the rest of their line; they are whole
    // steps' output, each the text's byte as far before the step being
    // copied as it lies before `out`.
    char* stored = bytes(out);

    BR2NL_INLINE void whole_step(const Unit* step) {
        const std::ptrdiff_t from = distance(step);
        char* const to = bytes(out + UNIT_STEP);
        // The rest of the line `stored` lies in, whose first bytes are
        // stored or are not the output's, takes plain stores; the step
        // reaches past it, being two lines or more.
        char* line = stored + (-reinterpret_cast<std::uintptr_t>(stored) & (CACHE_LINE - 1));
        if (line != stored) std::memmove(stored, stored + from, static_cast<std::size_t>(line - stored));
        for (; to - line >= static_cast<std::ptrdiff_t>(CACHE_LINE); line += CACHE_LINE)
            U::stream_line(line + from, line);
        stored = line;
        out += UNIT_STEP;
    }
    BR2NL_INLINE std::size_t around_tags(const Unit* step, std::uint64_t tags, std::size_t carried) {
        store_waiting(step);
        const UnitStepCopied<Unit> copied = copy_around_tags(step, tags, carried, out);
        out = copied.out;
        stored = bytes(out);
        return copied.carried;
    }
    // Behind the last whole step, `next` lies as far from `out` as it did.
    BR2NL_INLINE Unit* finish(const Unit* next) {
        store_waiting(next);
        U::fence();
        return out;
    }

  private:
    static char* bytes(Unit* p) { return reinterpret_cast<char*>(p); }
    std::ptrdiff_t distance(const Unit* step) const { return reinterpret_cast<const char*>(step) - bytes(out); }
    BR2NL_INLINE void store_waiting(const Unit* step) {
        std::memmove(stored, stored + distance(step), static_cast<std::size_t>(bytes(out) - stored));
    }
};

// StreamedOutput where U streams units of this width, else CachedOutput.
template <class U, class Unit>
using StreamedWherePaying =
    std::conditional_t<U::template STREAMS<Unit>, StreamedOutput<U, Unit>, CachedOutput<U, Unit>>;

// The default mode's copier (code_units.h) over the unit layer U, its
// output through Output. Each step's masks are made one step ahead, as
// its lookahead; the last step, with fewer than a step behind it, takes
// its lookahead from the UNIT_STEP units that end the text instead, which
// lie at least LOOKAHEAD units past its start.
template <class U, class Output, class Unit>
BR2NL_INLINE UnitsCopied<Unit> convert_steps_into(const Unit* in, const Unit* end, Unit* out) {
    constexpr auto STEP = static_cast<std::ptrdiff_t>(UNIT_STEP);
    constexpr auto WITH_LOOKAHEAD = STEP + static_cast<std::ptrdiff_t>(LOOKAHEAD);
    if (end - in < WITH_LOOKAHEAD) return {in, out};
    Output output{out};
    const Unit* p = in;
    std::size_t carried = 0;
    UnitStepMasks here = unit_step_masks<U>(U::narrow(p));
    for (;;) {
        // Whether the step behind this one is whole, and has its own
        // lookahead too.
        const bool whole = end - p >= 2 * STEP;
        const bool more = end - p >= STEP + WITH_LOOKAHEAD;
        const Unit* const ahead = whole ? p + STEP : end - STEP;
        const UnitStepMasks next = unit_step_masks<U>(U::narrow(ahead));
        const std::uint64_t tags = tags_of_unit_step(here, next, static_cast<unsigned>(p + STEP - ahead));
        if ((tags | carried) == 0)
            output.whole_step(p);
        else
            carried = output.around_tags(p, tags, carried);
        p += STEP;
        if (!more) break;
        here = next;
    }
    return {p + carried, output.finish(p)};
}

template <class U, class Unit>
BR2NL_INLINE UnitsCopied<Unit> convert_steps_of_units(const Unit* in, const Unit* end, Unit* out) {
    return convert_steps_into<U, CachedOutput<U, Unit>>(in, end, out);
}

template <class U, class Unit>
BR2NL_INLINE UnitsCopied<Unit> convert_steps_of_units_streamed(const Unit* in, const Unit* end, Unit* out) {
    return convert_steps_into<U, StreamedWherePaying<U, Unit>>(in, end, out);
}

// The HTML mode's candidates among a step's bytes: TAG_BEGIN before a
// tag's second byte in either case, or before HTML_CLOSE and then one;
// and any TAG_BEGIN in the last two lanes, whose bytes behind lie past
// the step.
template <class U>
BR2NL_INLINE std::uint64_t html_candidates_of(const typename U::Step& step, std::uint64_t begins) {
    std::uint64_t second = 0;
    for (std::size_t t = 0; t < TAGS.count; ++t) second |= U::equal(step, TAGS.bytes[t][1]);
    const std::uint64_t close = U::equal(step, HTML_CLOSE);
    constexpr std::uint64_t LAST_TWO = std::uint64_t{3} << (UNIT_STEP - 2);
    return begins & (second >> 1 | (close >> 1 & second >> 2) | LAST_TWO);
}

// The HTML mode's copier (code_units.h) over the unit layer U.
template <class U, class Unit>
BR2NL_INLINE UnitsCopied<Unit> copy_steps_to_html_candidate(const Unit* in, const Unit* end, Unit* out) {
    constexpr auto STEP = static_cast<std::ptrdiff_t>(UNIT_STEP);
    while (end - in >= STEP) {
        const typename U::Step step = U::narrow(in);
        const std::uint64_t begins = U::equal(step, TAG_BEGIN);
        if (begins != 0) {
            if (const std::uint64_t candidates = html_candidates_of<U>(step, begins)) {
                const auto at = static_cast<std::size_t>(std::countr_zero(candidates));
                move_units(in, at, out);
                return {in + at, out + at};
            }
        }
        U::copy(in, out);
        in += STEP;
        out += STEP;
    }
    return {in, out};
}

// Whether the layer L streams the conversion of units of `unit_bytes`
// (VectorUnits::STREAMS).
template <class L>
constexpr bool layer_streams(std::size_t unit_bytes) {
    if constexpr (requires(char* p, typename L::Vec v) {
                      L::stream(p, v);
                      L::fence();
                      L::STREAMED_UNIT;
                  })
        return unit_bytes >= L::STREAMED_UNIT;
    else
        return false;
}

// The unit layer of a path whose vectors of W bytes (L::WIDTH) narrow
// code units (L::narrow_16(), L::narrow_32()) and whose `Masks` give the
// mask of a step's narrowed blocks equal to a byte.
template <class L, class Masks>
struct VectorUnits {
    static constexpr std::size_t W = L::WIDTH;
    static constexpr std::size_t BLOCKS = UNIT_STEP / W;
    using Vec = typename L::Vec;
    struct Step {
        Vec block[BLOCKS];
    };

    // Block k is the units from k * W on: two vectors of 16-bit lanes.
    BR2NL_INLINE static Step narrow(const std::uint16_t* p) {
        const char* const bytes = reinterpret_cast<const char*>(p);
        Step s;
        for (std::size_t k = 0; k < BLOCKS; ++k)
            s.block[k] = L::narrow_16(L::load(bytes + 2 * k * W), L::load(bytes + 2 * k * W + W));
        return s;
    }

    // Or four of 32-bit lanes, each two narrowed to one of 16-bit lanes.
    BR2NL_INLINE static Step narrow(const std::uint32_t* p) {
        const char* const bytes = reinterpret_cast<const char*>(p);
        Step s;
        for (std::size_t k = 0; k < BLOCKS; ++k) {
            const char* const b = bytes + 4 * k * W;
            s.block[k] = L::narrow_16(L::narrow_32(L::load(b), L::load(b + W)),
                                      L::narrow_32(L::load(b + 2 * W), L::load(b + 3 * W)));
        }
        return s;
    }

    BR2NL_INLINE static std::uint64_t equal(const Step& s, char byte) { return Masks::equal(s.block, byte); }

    template <class Unit>
    BR2NL_INLINE static void copy(const Unit* in, Unit* out) {
        const char* const from = reinterpret_cast<const char*>(in);
        char* const to = reinterpret_cast<char*>(out);
        for (std::size_t k = 0; k < UNIT_STEP * sizeof(Unit) / W; ++k) L::store(to + k * W, L::load(from + k * W));
    }

    // Where the layer has a store past the cache (L::stream() of a vector
    // at an address aligned to W, and L::fence()), the conversion of units
    // at least L::STREAMED_UNIT bytes wide streams: measured, those whose
    // kernel outruns memory.
    template <class Unit>
    static constexpr bool STREAMS = layer_streams<L>(sizeof(Unit));

    BR2NL_INLINE static void stream_line(const char* in, char* line) {
        for (std::size_t k = 0; k < CACHE_LINE / W; ++k) L::stream(line + k * W, L::load(in + k * W));
    }
    BR2NL_INLINE static void fence() { L::fence(); }
};
