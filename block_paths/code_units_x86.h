// The x86 paths' unit layer (code_units_kernel.h) over their layer of
// instructions (x86_ops.h), which narrows code units with PACKSSDW and
// PACKUSWB, the processor's or emulated.
//
// Included after code_units_kernel.h in each namespace that instantiates
// it, as x86_ops.h is: no include guard.

// The mask of a step's blocks equal to a byte, a compare and a mask a
// block.
template <class L>
struct X86StepMasks {
    BR2NL_INLINE static std::uint64_t equal(const typename L::Vec* blocks, char byte) {
        std::uint64_t m = 0;
        for (std::size_t k = 0; k < UNIT_STEP / L::WIDTH; ++k)
            m |= L::mask_of(L::equal(blocks[k], L::bytes(byte))) << (k * L::WIDTH);
        return m;
    }
};

template <class L>
using X86Units = VectorUnits<L, X86StepMasks<L>>;

// Defines the native code-unit copiers of the path BR2NL_TARGET_PATH,
// inside its target region, over NS::X86Units<NS::LAYER>.
#define BR2NL_NATIVE_X86_CODE_UNIT_COPIERS(NS, LAYER) \
    BR2NL_CODE_UNIT_COPIERS(BR2NL_TARGET_PATH, br2nl::Instructions::NATIVE, NS, NS::X86Units<NS::LAYER>)

// Both sets of native copiers of the path BR2NL_TARGET_PATH.
#define BR2NL_NATIVE_X86_PATH(NS, LAYER, SHAPE) \
    BR2NL_NATIVE_X86_COPIERS(NS, LAYER, SHAPE)  \
    BR2NL_NATIVE_X86_CODE_UNIT_COPIERS(NS, LAYER)
