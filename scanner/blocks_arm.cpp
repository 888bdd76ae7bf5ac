// The block path's native copiers for AArch64: Advanced SIMD (NEON), 16
// bytes a step (the Ops are in neon_ops.h).
//
// Every AArch64 processor has Advanced SIMD, and the compiler's own code
// for the target uses it too, so no run-time check is needed and no target
// attribute. The lanes are numbered as neon_ops.h's portable instructions
// number them, which is the little-endian order alone.
#if defined(__aarch64__) && defined(__AARCH64EL__)

#include <arm_neon.h>

#include "neon_ops.h"

namespace br2nl {
namespace {

// The instructions NeonOps uses, as the processor's own.
struct AdvancedSimd {
    using Bytes = uint8x16_t;
    BR2NL_INLINE static const std::uint8_t* bytes_at(const char* p) { return reinterpret_cast<const std::uint8_t*>(p); }
    BR2NL_INLINE static std::uint8_t* bytes_at(char* p) { return reinterpret_cast<std::uint8_t*>(p); }
    BR2NL_INLINE static Bytes load(const char* p) { return vld1q_u8(bytes_at(p)); }
    BR2NL_INLINE static void store(char* p, Bytes x) { vst1q_u8(bytes_at(p), x); }
    BR2NL_INLINE static void store_lower(char* p, Bytes x) { vst1_u8(bytes_at(p), vget_low_u8(x)); }
    BR2NL_INLINE static void store_upper(char* p, Bytes x) { vst1_u8(bytes_at(p), vget_high_u8(x)); }
    BR2NL_INLINE static Bytes dup(char byte) { return vdupq_n_u8(static_cast<std::uint8_t>(byte)); }
    BR2NL_INLINE static Bytes dup_16(std::uint16_t lane) { return vreinterpretq_u8_u16(vdupq_n_u16(lane)); }
    BR2NL_INLINE static Bytes halves(std::uint64_t lower, std::uint64_t upper) {
        return vcombine_u8(vcreate_u8(lower), vcreate_u8(upper));
    }
    BR2NL_INLINE static Bytes equal(Bytes a, Bytes b) { return vceqq_u8(a, b); }
    BR2NL_INLINE static Bytes test(Bytes a, Bytes b) { return vtstq_u8(a, b); }
    BR2NL_INLINE static Bytes select(Bytes mask, Bytes a, Bytes b) { return vbslq_u8(mask, a, b); }
    BR2NL_INLINE static Bytes table(Bytes t, Bytes index) { return vqtbl1q_u8(t, index); }
    BR2NL_INLINE static std::uint64_t narrow_shift_4(Bytes x) {
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(x), 4)), 0);
    }
};

using Neon = NeonOps<AdvancedSimd>;

Copied copy_neon(char* in, const char* limit, const char* text_end, char* out) {
    return copy_in_blocks<Neon>(in, limit, text_end, out);
}

std::size_t copy_to_end_neon(const char* text, char* in, const char* text_end, char* out) {
    return copy_to_end<Neon>(text, in, text_end, out);
}

const BlockCopiers neon_copiers{copy_neon, copy_to_end_neon};

}  // namespace

const BlockCopiers* yy_native_arm_copiers(BlockPath path) { return path == BlockPath::NEON ? &neon_copiers : nullptr; }

}  // namespace br2nl

#endif
