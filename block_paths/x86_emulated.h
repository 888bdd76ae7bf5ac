// The x86 paths' layer of instructions (x86_ops.h) in portable code, W
// bytes wide: each function does what the instruction named beside it does,
// so that the x86 Ops over it are the very code the processor runs, and are
// tested on every processor. It needs nothing any processor lacks, nor a
// call into the compiler's runtime library (no popcount: KEPT_COUNTS).
#ifndef BR2NL_BLOCK_PATHS_X86_EMULATED_H
#define BR2NL_BLOCK_PATHS_X86_EMULATED_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "block_paths/code_units.h"
#include "block_paths/ops.h"
#include "block_paths/pack_tables.h"
#include "block_paths/x86_shape.h"

namespace br2nl {

// A vector of W bytes, lane i in b[i].
template <std::size_t W>
struct EmulatedVec {
    std::uint8_t b[W];
};

template <std::size_t W>
struct EmulatedX86 {
    static constexpr std::size_t WIDTH = W;
    using Vec = EmulatedVec<W>;
    // A compare gives a vector of lanes, or on AVX-512 a mask.
    using Lanes = std::conditional_t<W == 64, std::uint64_t, Vec>;
    using Half = EmulatedX86<16>;

    static Vec load(const char* p) {  // MOVDQU
        Vec v;
        std::memcpy(v.b, p, W);
        return v;
    }
    static void store(char* p, Vec v) { std::memcpy(p, v.b, W); }  // MOVDQU
    static Vec bytes(char c) {                                     // PBROADCASTB
        Vec v;
        std::memset(v.b, static_cast<unsigned char>(c), W);
        return v;
    }
    static Lanes equal(Vec a, Vec b) {  // PCMPEQB, or VPCMPEQB into a mask
        Lanes lanes{};
        for (std::size_t i = 0; i < W; ++i) {
            if constexpr (W == 64)
                lanes |= std::uint64_t{a.b[i] == b.b[i]} << i;
            else
                lanes.b[i] = a.b[i] == b.b[i] ? 0xff : 0;
        }
        return lanes;
    }
    static std::uint64_t mask_of(Lanes lanes) {  // PMOVMSKB
        if constexpr (W == 64) {
            return lanes;
        } else {
            std::uint64_t m = 0;
            for (std::size_t i = 0; i < W; ++i) m |= static_cast<std::uint64_t>(lanes.b[i] >> 7) << i;
            return m;
        }
    }
    static unsigned popcount(std::uint64_t m) {  // POPCNT
        unsigned n = 0;
        for (unsigned byte = 0; byte < 64; byte += 8) n += KEPT_COUNTS[m >> byte & 0xff];
        return n;
    }
    static Vec both(Vec a, Vec b) {  // PAND
        return each(a, b, [](std::uint8_t x, std::uint8_t y) { return x & y; });
    }
    static Vec either(Vec a, Vec b) {  // POR
        return each(a, b, [](std::uint8_t x, std::uint8_t y) { return x | y; });
    }
    static Vec differ(Vec a, Vec b) {  // PXOR
        return each(a, b, [](std::uint8_t x, std::uint8_t y) { return x ^ y; });
    }
    static Vec or_differ(Vec acc, Vec a, Vec b) requires(W == 64) {  // VPTERNLOGD 0xf6
        return either(acc, differ(a, b));
    }
    static Vec least(Vec a, Vec b) requires(W == 64) {  // VPMINUB
        return each(a, b, [](std::uint8_t x, std::uint8_t y) { return x < y ? x : y; });
    }
    static std::uint64_t zeros(Vec v) requires(W == 64) {  // VPTESTNMB
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < W; ++i) m |= std::uint64_t{v.b[i] == 0} << i;
        return m;
    }
    static Vec but_not(Vec a, Vec b) {  // PANDN
        return each(a, b, [](std::uint8_t x, std::uint8_t y) { return ~x & y; });
    }
    template <int N>
    static Vec shifted(Vec v) {  // PSRLDQ; on 32 bytes, VPERM2I128 and VPALIGNR
        Vec r{};
        std::memcpy(r.b, v.b + N, W - N);
        return r;
    }
    template <int BITS>
    static Vec shift_right_64(Vec v) {  // PSRLQ
        for (std::size_t i = 0; i < W; i += 8) store_8(reinterpret_cast<char*>(v.b + i), number(v, i) >> BITS);
        return v;
    }
    static Vec rows(const std::uint64_t* lower, const std::uint64_t* upper) {  // MOVQ, MOVHPD
        Vec v{};
        store_8(reinterpret_cast<char*>(v.b), *lower);
        store_8(reinterpret_cast<char*>(v.b + 8), *upper);
        return v;
    }
    static void store_halves(Vec v, char* out, std::size_t upper_at) {  // MOVQ, MOVHPS
        std::memcpy(out, v.b, 8);
        std::memcpy(out + upper_at, v.b + 8, 8);
    }
    static Vec repeat_32(std::uint32_t n) {  // VPBROADCASTD
        Vec v;
        for (std::size_t i = 0; i < W; ++i) v.b[i] = static_cast<std::uint8_t>(n >> (8 * (i % 4)));
        return v;
    }
    static Vec repeat_64(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {  // a constant
        const std::uint64_t quarters[4] = {a, b, c, d};
        Vec v;
        for (std::size_t i = 0; i < W; i += 8) store_8(reinterpret_cast<char*>(v.b + i), quarters[i / 8 % 4]);
        return v;
    }
    static Vec lane_bits() { return repeat_64(LANE_BITS, LANE_BITS, LANE_BITS, LANE_BITS); }
    static Vec shuffle(Vec v, Vec rows) {  // PSHUFB
        Vec r;
        for (std::size_t i = 0; i < W; ++i) r.b[i] = rows.b[i] & 0x80 ? 0 : v.b[i / 16 * 16 + (rows.b[i] & 15)];
        return r;
    }
    static Vec blend(Lanes lanes, Vec a, Vec b) {  // PBLENDVB, or VPBLENDMB by a mask
        for (std::size_t i = 0; i < W; ++i) {
            bool set;
            if constexpr (W == 64)
                set = lanes >> i & 1;
            else
                set = lanes.b[i] >> 7;
            if (set) a.b[i] = b.b[i];
        }
        return a;
    }
    static Vec join(EmulatedVec<16> lower, EmulatedVec<16> upper) {  // VINSERTI128
        Vec v;
        std::memcpy(v.b, lower.b, 16);
        std::memcpy(v.b + 16, upper.b, 16);
        return v;
    }
    static EmulatedVec<16> lower(Vec v) { return half_at(v, 0); }   // the register's lower half
    static EmulatedVec<16> upper(Vec v) { return half_at(v, 16); }  // VEXTRACTI128
    // The lanes of a wider type are the code units stored there, as the
    // processor reads them where it runs.
    static Vec narrow_16(Vec a, Vec b) {  // PACKUSWB; on 32 and 64 bytes, VPERMQ behind it
        Vec r;
        for (std::size_t i = 0; i < W / 2; ++i) {
            r.b[i] = saturated<std::int16_t, std::uint8_t>(a, i);
            r.b[W / 2 + i] = saturated<std::int16_t, std::uint8_t>(b, i);
        }
        return r;
    }
    static Vec narrow_32(Vec a, Vec b) {  // PACKSSDW; on 32 and 64 bytes, VPERMQ behind it
        Vec r;
        for (std::size_t i = 0; i < W / 4; ++i) {
            const std::int16_t lower = saturated<std::int32_t, std::int16_t>(a, i);
            const std::int16_t upper = saturated<std::int32_t, std::int16_t>(b, i);
            std::memcpy(r.b + 2 * i, &lower, 2);
            std::memcpy(r.b + W / 2 + 2 * i, &upper, 2);
        }
        return r;
    }
    static Vec compress(std::uint64_t keep, Vec v) {  // VPCOMPRESSB, zeroing
        Vec r{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < W; ++i)
            if (keep >> i & 1) r.b[n++] = v.b[i];
        return r;
    }
    static void store_first(char* p, std::uint64_t stored, Vec v) {  // VMOVDQU8 with a mask
        for (std::size_t i = 0; i < W; ++i)
            if (stored >> i & 1) p[i] = static_cast<char>(v.b[i]);
    }
    // A store past the cache leaves the same bytes in memory, which is all
    // a program sees of it. The layers that stream are those of the AVX2
    // and AVX-512 paths, for the same units (code_units_kernel.h).
    static void stream(char* p, Vec v) requires(W > 16) { std::memcpy(p, v.b, W); }  // VMOVNTDQ
    static void fence() requires(W > 16) {}                                          // SFENCE
    static constexpr std::size_t STREAMED_UNIT = W == 64 ? 2 : 4;

  private:
    // Lane i of v, a From, saturated to a To.
    template <class From, class To>
    static To saturated(const Vec& v, std::size_t i) {
        From x;
        std::memcpy(&x, v.b + sizeof(From) * i, sizeof(From));
        // By comparisons, not std::clamp: an instance of a library template
        // would be a weak symbol the shared library exports.
        constexpr From low = std::numeric_limits<To>::min();
        constexpr From high = std::numeric_limits<To>::max();
        return static_cast<To>(x < low ? low : x > high ? high : x);
    }
    template <class F>
    static Vec each(Vec a, Vec b, F f) {
        for (std::size_t i = 0; i < W; ++i) a.b[i] = static_cast<std::uint8_t>(f(a.b[i], b.b[i]));
        return a;
    }
    static std::uint64_t number(const Vec& v, std::size_t at) {
        return load_8(reinterpret_cast<const char*>(v.b + at));
    }
    static EmulatedVec<16> half_at(const Vec& v, std::size_t at) {
        EmulatedVec<16> h;
        std::memcpy(h.b, v.b + at, 16);
        return h;
    }
};

// The kernel and the x86 Ops for every emulated x86 path, built outside
// any target region: one copy for all of them, as none is built for
// instructions of its own.
namespace emulated_x86 {
#include "block_paths/x86_kernels.h"

template <X86Shape Shape>
using Ops = X86Ops<EmulatedX86<Shape::WIDTH>, Shape, Instructions::EMULATED>;
}  // namespace emulated_x86

}  // namespace br2nl

// Defines the emulated copiers of the x86 path PATH, whose shape is SHAPE;
// the native ones are BR2NL_NATIVE_X86_COPIERS (x86_ops.h).
#define BR2NL_EMULATED_X86_COPIERS(PATH, SHAPE)                                          \
    BR2NL_COPIERS(PATH, br2nl::Instructions::EMULATED,                                   \
                  br2nl::emulated_x86::copy_in_blocks<br2nl::emulated_x86::Ops<SHAPE>>,  \
                  br2nl::emulated_x86::copy_to_end_x86<br2nl::emulated_x86::Ops<SHAPE>>, \
                  br2nl::emulated_x86::copy_html_to_end<br2nl::emulated_x86::Ops<SHAPE>>)

// The same for the code-unit copiers (code_units.h).
#define BR2NL_EMULATED_X86_CODE_UNIT_COPIERS(PATH, SHAPE)                             \
    BR2NL_CODE_UNIT_COPIERS(PATH, br2nl::Instructions::EMULATED, br2nl::emulated_x86, \
                            br2nl::emulated_x86::X86Units<br2nl::EmulatedX86<SHAPE::WIDTH>>)

// Both sets of emulated copiers of the x86 path PATH.
#define BR2NL_EMULATED_X86_PATH(PATH, SHAPE) \
    BR2NL_EMULATED_X86_COPIERS(PATH, SHAPE)  \
    BR2NL_EMULATED_X86_CODE_UNIT_COPIERS(PATH, SHAPE)

#endif
