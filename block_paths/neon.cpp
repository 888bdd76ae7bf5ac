// The NEON path: blocks of 16 bytes, four a step, with Advanced SIMD (the
// Ops are in neon_ops.h), natively on AArch64 and emulated everywhere.
//
// Every AArch64 processor has Advanced SIMD, and the compiler's own code
// for the target uses it too, so no run-time check is needed and no target
// region. The lanes are numbered as neon_ops.h's portable instructions
// number them, which is the little-endian order alone.
#include <cstddef>
#include <cstdint>

#include "block_paths/code_units.h"
#include "block_paths/neon_ops.h"
#include "block_paths/ops.h"
#if defined(__aarch64__) && defined(__AARCH64EL__)
#include <arm_neon.h>
#endif

namespace br2nl::neon {

#include "block_paths/kernel.h"
#include "block_paths/code_units_kernel.h"
#include "block_paths/code_units_neon.h"

#if defined(__aarch64__) && defined(__AARCH64EL__)
// The instructions NeonOps uses, as the processor's own.
struct AdvancedSimd {
    using Bytes = uint8x16_t;
    using Vec = Bytes;
    static constexpr std::size_t WIDTH = 16;
    BR2NL_INLINE static const std::uint8_t* bytes_at(const char* p) { return reinterpret_cast<const std::uint8_t*>(p); }
    BR2NL_INLINE static std::uint8_t* bytes_at(char* p) { return reinterpret_cast<std::uint8_t*>(p); }
    BR2NL_INLINE static Bytes load(const char* p) { return vld1q_u8(bytes_at(p)); }
    BR2NL_INLINE static void store(char* p, Bytes x) { vst1q_u8(bytes_at(p), x); }
    BR2NL_INLINE static void store_half(char* p, uint8x8_t x) { vst1_u8(bytes_at(p), x); }
    BR2NL_INLINE static Bytes dup(char byte) { return vdupq_n_u8(static_cast<std::uint8_t>(byte)); }
    BR2NL_INLINE static Bytes load_halves(const std::uint64_t* lower, const std::uint64_t* upper) {
        return vreinterpretq_u8_u64(vld1q_lane_u64(upper, vld1q_dup_u64(lower), 1));
    }
    BR2NL_INLINE static Bytes halves(std::uint64_t lower, std::uint64_t upper) {
        return vcombine_u8(vcreate_u8(lower), vcreate_u8(upper));
    }
    BR2NL_INLINE static Bytes equal(Bytes a, Bytes b) { return vceqq_u8(a, b); }
    BR2NL_INLINE static Bytes both(Bytes a, Bytes b) { return vandq_u8(a, b); }
    BR2NL_INLINE static Bytes either(Bytes a, Bytes b) { return vorrq_u8(a, b); }
    BR2NL_INLINE static Bytes differ(Bytes a, Bytes b) { return veorq_u8(a, b); }
    BR2NL_INLINE static Bytes add_pairs(Bytes a, Bytes b) { return vpaddq_u8(a, b); }
    BR2NL_INLINE static std::uint64_t lane_32(Bytes x) { return vgetq_lane_u32(vreinterpretq_u32_u8(x), 0); }
    BR2NL_INLINE static std::uint64_t lane_64(Bytes x) { return vgetq_lane_u64(vreinterpretq_u64_u8(x), 0); }
    BR2NL_INLINE static uint8x8_t table_half(Bytes t, std::uint64_t row) { return vqtbl1_u8(t, vcreate_u8(row)); }
    BR2NL_INLINE static Bytes narrow_16(Bytes a, Bytes b) {
        return vqmovn_high_u16(vqmovn_u16(vreinterpretq_u16_u8(a)), vreinterpretq_u16_u8(b));
    }
    BR2NL_INLINE static Bytes narrow_32(Bytes a, Bytes b) {
        return vreinterpretq_u8_u16(vqmovn_high_u32(vqmovn_u32(vreinterpretq_u32_u8(a)), vreinterpretq_u32_u8(b)));
    }
};
#endif

}  // namespace br2nl::neon

BR2NL_COPIERS(br2nl::BlockPath::NEON, br2nl::Instructions::EMULATED,
              br2nl::neon::copy_in_blocks<br2nl::NeonOps<br2nl::PortableNeon>>,
              br2nl::neon::copy_to_end<br2nl::NeonOps<br2nl::PortableNeon>>,
              br2nl::neon::copy_html_to_end<br2nl::NeonOps<br2nl::PortableNeon>>)
BR2NL_CODE_UNIT_COPIERS(br2nl::BlockPath::NEON, br2nl::Instructions::EMULATED, br2nl::neon,
                        br2nl::neon::NeonUnits<br2nl::PortableNeon>)
#if defined(__aarch64__) && defined(__AARCH64EL__)
BR2NL_COPIERS(br2nl::BlockPath::NEON, br2nl::Instructions::NATIVE,
              br2nl::neon::copy_in_blocks<br2nl::NeonOps<br2nl::neon::AdvancedSimd>>,
              br2nl::neon::copy_to_end<br2nl::NeonOps<br2nl::neon::AdvancedSimd>>,
              br2nl::neon::copy_html_to_end<br2nl::NeonOps<br2nl::neon::AdvancedSimd>>)
BR2NL_CODE_UNIT_COPIERS(br2nl::BlockPath::NEON, br2nl::Instructions::NATIVE, br2nl::neon,
                        br2nl::neon::NeonUnits<br2nl::neon::AdvancedSimd>)
#endif
