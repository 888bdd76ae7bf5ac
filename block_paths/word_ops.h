// The portable path's Ops (ops.h): blocks of machine words,
// compared and left-packed with integer arithmetic alone, for every
// processor without a vector path here (POWER, s390x, RISC-V and the
// rest), in either byte order.
//
// A word is 8 bytes as load_8() numbers them, byte i at bits 8i to 8i + 7,
// whatever the processor's byte order, so a mask's bit i is the byte at
// p + i on every processor. Nothing here needs an instruction that some
// processor lacks, nor a call into the compiler's runtime library: no
// popcount (KEPT_COUNTS), no count of zero bits.
#ifndef BR2NL_BLOCK_PATHS_WORD_OPS_H
#define BR2NL_BLOCK_PATHS_WORD_OPS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_paths/ops.h"
#include "block_paths/pack_tables.h"

namespace br2nl {

// `byte` in each of the 8 bytes of a word.
constexpr std::uint64_t repeated(char byte) { return 0x0101010101010101 * static_cast<unsigned char>(byte); }

// 0x80 in each byte of `y` that is 0, and 0 in every other: exact in
// every byte, as no sum carries into the next byte. (The shorter test that
// subtracts 1 from each byte marks a false 0 above a true one.)
constexpr std::uint64_t zero_bytes(std::uint64_t y) {
    constexpr std::uint64_t LOW_7 = 0x7f7f7f7f7f7f7f7f;
    // A byte of y is not 0 when its low 7 bits carry into its top bit, or
    // when its top bit is set.
    return ~(((y & LOW_7) + LOW_7) | y | LOW_7);
}

static_assert(zero_bytes(0x0080017f00ff0100) == 0x8000000080000080, "each 0 byte alone, and nothing else");

// The 8 top bits of a word whose every byte is 0x80 or 0, as a mask of 8
// bits: the multiply adds a copy of the word shifted so that byte i's bit
// lands on bit 56 + i. Every other copy's bits land below bit 56, each on
// a place of its own, or past bit 63, so nothing carries into the top byte.
constexpr std::uint64_t top_bits(std::uint64_t x) { return ((x >> 7) * 0x0102040810204080) >> 56; }

static_assert(top_bits(0x8000008000808000) == 0b10010110, "byte i's top bit is bit i");

// 0x80 in each byte of `x` (as load_8() numbers them) that is TAG_BEGIN.
constexpr std::uint64_t tag_begins_in(std::uint64_t x) { return zero_bytes(x ^ repeated(TAG_BEGIN)); }

static_assert(tag_begins_in(0x3c00013c3d3b3cbc) == 0x8000008000008000, "each TAG_BEGIN alone, and nothing else");

// Copies the run of bytes from `in` to the first TAG_BEGIN before
// `limit`, or to `limit`, with the C library; returns its length.
inline std::size_t copy_run(const char* in, const char* limit, char* out) {
    const auto rest = static_cast<std::size_t>(limit - in);
    const void* const begin = std::memchr(in, TAG_BEGIN, rest);
    const std::size_t run = begin ? static_cast<std::size_t>(static_cast<const char*>(begin) - in) : rest;
    std::memmove(out, in, run);
    return run;
}

// Blocks of two words, four blocks a step. Where the vector paths compare
// 16 to 64 bytes in one instruction, a word takes six operations per
// compare and three for its mask; a tag is found by one zero-byte test of
// the four shifted words' differences from its bytes, or-ed together, as
// the vector paths combine their compares before making a mask.
struct WordOps {
    static constexpr std::size_t WORDS = 2;
    static constexpr std::size_t WIDTH = 8 * WORDS;
    // A block with a TAG_BEGIN but no tag is copied: the pack, three steps
    // of shifts per word, costs more than the branch's misses.
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    static constexpr BlockCopiers NARROWER = BYTE_COPIERS;
    // Text dense in tags ran a quarter faster so than in lanes.
    static constexpr bool HTML_TAGS_AT_CANDIDATES = true;

    static std::uint64_t equal(const char* p, char byte) {
        std::uint64_t mask = 0;
        for (std::size_t w = 0; w < WORDS; ++w)
            mask |= top_bits(zero_bytes(load_8(p + 8 * w) ^ repeated(byte))) << (8 * w);
        return mask;
    }

    static std::uint64_t tags(const char* p) {
        std::uint64_t mask = 0;
        for (std::size_t w = 0; w < WORDS; ++w) {
            std::uint64_t begins = 0;
            for (std::size_t t = 0; t < TAGS.count; ++t) {
                std::uint64_t differs = 0;
                for (std::size_t i = 0; i < TAG_LENGTH; ++i)
                    differs |= load_8(p + 8 * w + i) ^ repeated(TAGS.bytes[t][i]);
                begins |= zero_bytes(differs);
            }
            mask |= top_bits(begins) << (8 * w);
        }
        return mask;
    }

    // The HTML mode's candidates (html_candidates.h): a zero test of the or
    // of the three shifted words' differences from '<' and "br", one from
    // '<' and "/b", the second and third bytes with their cases folded.
    static std::uint64_t html_candidates(const char* p) {
        constexpr std::uint64_t FOLD = repeated(CASE_BIT);
        std::uint64_t mask = 0;
        for (std::size_t w = 0; w < WORDS; ++w) {
            const std::uint64_t begins = load_8(p + 8 * w) ^ repeated(HTML_BEGIN);
            const std::uint64_t second = load_8(p + 8 * w + 1);
            const std::uint64_t third = load_8(p + 8 * w + 2) | FOLD;
            const std::uint64_t br =
                begins | ((second | FOLD) ^ repeated(HTML_B_FOLDED)) | (third ^ repeated(HTML_R_FOLDED));
            const std::uint64_t slash_b = begins | (second ^ repeated(HTML_SLASH)) | (third ^ repeated(HTML_B_FOLDED));
            mask |= top_bits(zero_bytes(br) | zero_bytes(slash_b)) << (8 * w);
        }
        return mask;
    }

    // The HTML mode's compares as a lane algebra (html_short_tags.h): a
    // shape is one zero test per word of the or of its shifted words'
    // differences from its bytes, and its lanes are the words' 0x80 bytes.
    struct HtmlLanes {
        using Lanes = std::array<std::uint64_t, WORDS>;

        static Lanes either(const Lanes& a, const Lanes& b) {
            Lanes lanes;
            for (std::size_t w = 0; w < WORDS; ++w) lanes[w] = a[w] | b[w];
            return lanes;
        }

        template <const HtmlShape& S>
        static Lanes shape(const char* p) {
            Lanes lanes;
            for (std::size_t w = 0; w < WORDS; ++w) {
                std::uint64_t differs = 0;
                for (std::size_t i = 0; i < S.length; ++i)
                    differs |= (load_8(p + 8 * w + i) | repeated(static_cast<char>(S.ors[i]))) ^ repeated(S.bytes[i]);
                lanes[w] = zero_bytes(differs);
            }
            return lanes;
        }

        static std::uint64_t mask_of(const Lanes& lanes) {
            std::uint64_t mask = 0;
            for (std::size_t w = 0; w < WORDS; ++w) mask |= top_bits(lanes[w]) << (8 * w);
            return mask;
        }
    };

    static void copy(const char* in, char* out) {
        for (std::size_t w = 0; w < WORDS; ++w) store_8(out + 8 * w, load_8(in + 8 * w));
    }

    // Each word left-packed in its register and stored whole behind the
    // kept bytes of the words before it. A word's store reaches no further
    // than its own 8 bytes of the input, as `out` is at or before `in`
    // when the two share a store, so it never overwrites a word not yet
    // loaded.
    static std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        std::size_t n = 0;
        for (std::size_t w = 0; w < WORDS; ++w) {
            const unsigned keep8 = keep >> (8 * w) & 0xff;
            store_8(out + n, pack_8(load_8(in + 8 * w) ^ NEWLINES[tags >> (8 * w) & 0xff], keep8));
            n += KEPT_COUNTS[keep8];
        }
        return n;
    }

    // After a step without TAG_BEGIN the text is likely plain for a while:
    // the C library's search and copy (vector code, where the processor
    // has any) take the run to the next TAG_BEGIN, and the token there,
    // a tag or the byte alone, is decided here; then the next run, while
    // the runs are at least LONG_RUN bytes. A shorter run hands the text
    // back to the steps, which cost less than a search and a copy where
    // TAG_BEGIN is dense; on random bytes (a TAG_BEGIN in 256) a minimum
    // of 64 sent a fifth of the runs back, to a step or two of blocks that
    // the runs do faster. A run stops within RUN_MAX bytes, so that the
    // copy finds in a core's cache what the search has just read, instead
    // of reading a large text from memory twice.
    static Copied copy_runs(char* in, const char* limit, const char* text_end, char* out) {
        return runs<DefaultToken>(in, limit, text_end, out);
    }

    // The same in the HTML mode, to `text_end`, the runs going on past
    // each TAG_BEGIN that begins no candidate and handing the text back at
    // one that does, which the steps decide.
    static Copied copy_html_runs(char* in, const char* text_end, char* out) {
        return runs<HtmlToken>(in, text_end, text_end, out);
    }

  private:
    // What the runs do at a TAG_BEGIN with LOOKAHEAD bytes behind it:
    // copy(in, out) copies its token and moves both past it, or returns
    // false, which hands the text back to the steps.
    struct DefaultToken {
        static constexpr std::size_t LOOKAHEAD = br2nl::LOOKAHEAD;
        static bool copy(char*& in, char*& out) {
            const bool tag = is_tag(in);
            *out++ = tag ? '\n' : TAG_BEGIN;
            in += tag ? TAG_LENGTH : 1;
            return true;
        }
    };

    struct HtmlToken {
        static constexpr std::size_t LOOKAHEAD = HTML_LOOKAHEAD;
        static bool copy(char*& in, char*& out) {
            if (is_html_candidate(in[0], in[1], in[2])) return false;
            *out++ = *in++;
            return true;
        }
    };

    template <class Token>
    static Copied runs(char* in, const char* limit, const char* text_end, char* out) {
        constexpr std::ptrdiff_t RUN_MAX = std::ptrdiff_t{1} << 16;
        constexpr std::size_t LONG_RUN = 16;
        // A tag at the end of a run may reach past `limit`.
        while (in < limit) {
            const std::size_t run = copy_run(in, limit - in > RUN_MAX ? in + RUN_MAX : limit, out);
            in += run;
            out += run;
            if (run < LONG_RUN || in == limit || static_cast<std::size_t>(text_end - in) <= Token::LOOKAHEAD) break;
            if (*in == TAG_BEGIN && !Token::copy(in, out)) break;
        }
        return {in, out};
    }
};

}  // namespace br2nl

#endif
