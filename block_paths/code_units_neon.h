// The NEON path's unit layer (code_units_kernel.h) over the instructions
// of neon_ops.h, which narrow code units with UQXTN and UQXTN2: the
// processor's or PortableNeon.
//
// Included after code_units_kernel.h in the NEON path's namespace: no
// include guard.

// The mask of a step's four blocks equal to a byte, as NeonOps makes the
// masks of four blocks at once.
template <class V>
struct NeonStepMasks {
    BR2NL_INLINE static std::uint64_t equal(const typename V::Bytes* blocks, char byte) {
        const typename V::Bytes b = V::dup(byte);
        return NeonOps<V>::mask_of_4(V::equal(blocks[0], b), V::equal(blocks[1], b), V::equal(blocks[2], b),
                                     V::equal(blocks[3], b));
    }
};

template <class V>
using NeonUnits = VectorUnits<V, NeonStepMasks<V>>;
