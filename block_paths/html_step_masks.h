// The HTML mode's shapes (html_short_tags.h) over a whole step's masks,
// for a path whose vector lanes cost more registers than its masks do.
//
// In lanes, a shape compares each of its bytes with the block shifted to
// that byte, so '>' is compared three times a block (a short tag's fourth,
// fifth and sixth byte), and the four blocks of an SSE2 step spill its
// sixteen registers. Here each distinct byte of the shapes, with its
// `ors`, is compared once a block and gathered into one 64-bit mask of
// the step; a shape is the and of its bytes' masks, each shifted to its
// place, the bytes behind the step taken from one more block that ends
// at the step's lookahead. The compiler computes each byte's mask once,
// however many shapes share it. Twice the masks, a fraction of the
// compares: SSE2 ran real HTML and the tags text a tenth faster so, and
// open tags a fifth. AVX2 and AVX-512 ran slower, and NEON, whose
// thirty-two registers hold a step's lanes and whose masks take several
// instructions each, took twice the cycles by llvm-mca's estimate.
//
// Included inside kernel.h, in each namespace that instantiates it: no
// include guard.

// The I-th byte of the shape S as a shape of its own.
template <const HtmlShape& S, std::size_t I>
inline constexpr HtmlShape HTML_SHAPE_BYTE = [] {
    HtmlShape b{};
    b.bytes[0] = S.bytes[I];
    b.ors[0] = S.ors[I];
    b.length = 1;
    return b;
}();

// A step of N blocks of the Ops as one block of N * W bytes, whose lane
// algebra is the step's masks: shape<S>(in) is bit i for the byte at
// in + i where S begins, with HTML_LOOKAHEAD bytes read behind the step.
template <class Ops, std::size_t N>
struct HtmlStepMasks {
    static constexpr std::size_t WIDTH = N * Ops::WIDTH;

    struct HtmlLanes {
        using Lanes = std::uint64_t;

        static Lanes either(Lanes a, Lanes b) { return a | b; }
        static std::uint64_t mask_of(Lanes lanes) { return lanes; }

        template <const HtmlShape& S>
        BR2NL_INLINE static Lanes shape(const char* in) {
            return [in]<std::size_t... I>(std::index_sequence<I...>) {
                return (byte_at<HTML_SHAPE_BYTE<S, I>, I>(in) & ...);
            }
            (std::make_index_sequence<S.length>());
        }

      private:
        using A = typename Ops::HtmlLanes;
        static constexpr std::size_t W = Ops::WIDTH;

        // Bit i where the byte at in + i + AT is one that the one-byte
        // shape B takes.
        template <const HtmlShape& B, std::size_t AT>
        BR2NL_INLINE static std::uint64_t byte_at(const char* in) {
            static_assert(AT <= HTML_LOOKAHEAD && HTML_LOOKAHEAD <= W && WIDTH <= 64);
            std::uint64_t here = 0;
            for (std::size_t k = 0; k < N; ++k) here |= A::mask_of(A::template shape<B>(in + k * W)) << (k * W);
            if constexpr (AT == 0) {
                return here;
            } else {
                const char* const last = in + WIDTH + HTML_LOOKAHEAD - W;
                const std::uint64_t behind = A::mask_of(A::template shape<B>(last)) >> (W - HTML_LOOKAHEAD);
                return (here >> AT | behind << (WIDTH - AT)) & BLOCK_MASK<WIDTH>;
            }
        }
    };
};
