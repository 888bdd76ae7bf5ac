// Arbitrary bytes through the conversion calls. Cut into pieces of
// arbitrary sizes and fed to a br2nl_stream, in place or out of place,
// they must come out as br2nl_convert() writes them whole, in place and
// out of place; and that must be what the scanner writes for them through
// yy_scan_bytes() and yylex(). Every block path runs. In HTML mode the
// same holds of br2nl_html_convert() and a br2nl_html_stream, and the
// plain reference of the mode's rule is the oracle.
//
// Input layout (FuzzedDataProvider): the mode, the choices and the piece
// sizes are
// taken from the end of the data, the text is everything else. A piece
// size is drawn below a power of two that is drawn first, so that pieces
// of a few bytes, which cut tags, are as likely as long ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "br2nl.h"
#include "block_path_choice.h"
#include "testing/html_reference.h"
#include "testing/modes.h"
#include "testing/scripted_streams.h"

namespace {

using namespace br2nl::fuzzing;
using br2nl::testing::scripted_sink;

// A tag or its first bytes straddle a cut, a block or the lookahead within
// a few dozen bytes; 64 KiB holds every width of block many times over and
// crosses the scanner's store and room for output.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxPieces = 64;
constexpr int kLargestPieceBits = 16;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "convert_fuzzer: %s\n", what);
    std::abort();
}

// The `n` bytes a call says it wrote into `room` bytes.
std::string written(const std::vector<char>& room, std::size_t n) {
    if (n > room.size()) fail("a call wrote more bytes than its room");
    return std::string(room.data(), n);
}

using br2nl::testing::DefaultMode;
using br2nl::testing::HtmlMode;

template <typename Mode>
std::string convert_whole(const std::string& text, bool in_place) {
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(text.size());
    char* const to = in_place ? in.data() : out.data();
    const std::size_t n = Mode::convert(to, in.data(), in.size());
    return written(in_place ? in : out, n);
}

// Each piece in a block of exactly its size, into a block of exactly the
// room it needs; or, in place, the whole text in one block behind
// HELD_MAX bytes of room, each piece's output written over the text
// already converted.
template <typename Mode>
std::string convert_in_pieces(const std::string& text, const std::vector<std::size_t>& sizes, bool in_place) {
    typename Mode::Stream stream;
    Mode::stream_init(&stream);
    std::string out;
    std::vector<char> block(Mode::kHeldMax);
    block.insert(block.end(), text.begin(), text.end());
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        if (in_place) {
            const std::size_t n =
                Mode::stream_convert(&stream, block.data() + out.size(), block.data() + Mode::kHeldMax + at, size);
            if (out.size() + n > at + size) fail("the output overtook the input");
            out.append(block.data() + out.size(), n);
        } else {
            const std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(at),
                                          text.begin() + static_cast<std::ptrdiff_t>(at + size));
            std::vector<char> room(size + Mode::kHeldMax);
            out += written(room, Mode::stream_convert(&stream, room.data(), piece.data(), size));
        }
        at += size;
    }
    std::vector<char> room(Mode::kHeldMax);
    return out + written(room, Mode::stream_finish(&stream, room.data()));
}

std::string scan(const std::string& text) {
    std::string out;
    yyout = scripted_sink(&out);
    YY_BUFFER_STATE b = yy_scan_bytes(text.data(), static_cast<int>(text.size()));
    if (yylex() != 0) fail("yylex() returned non-zero");
    yy_delete_buffer(b);
    std::fclose(yyout);
    yyout = nullptr;
    return out;
}

}  // namespace

// The scanner's one input is the text.
extern "C" int yywrap() { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    FuzzedDataProvider provider(data, size);
    const bool html = provider.ConsumeBool();
    use_block_path(provider.ConsumeIntegralInRange(0, kBlockPaths - 1));
    const bool whole_in_place = provider.ConsumeBool();
    const bool pieces_in_place = provider.ConsumeBool();
    std::vector<std::size_t> sizes(provider.ConsumeIntegralInRange<std::size_t>(0, kMaxPieces));
    for (std::size_t& piece : sizes) {
        const int bits = provider.ConsumeIntegralInRange(0, kLargestPieceBits);
        piece = provider.ConsumeIntegralInRange<std::size_t>(0, (std::size_t{1} << bits) - 1);
    }
    const std::string text = provider.ConsumeRemainingBytesAsString();
    // The pieces cover the text: cut short where it ends, the rest in one.
    std::size_t left = text.size();
    for (std::size_t& piece : sizes) {
        piece = std::min(piece, left);
        left -= piece;
    }
    sizes.push_back(left);

    if (html) {
        const std::string whole = convert_whole<HtmlMode>(text, whole_in_place);
        if (convert_in_pieces<HtmlMode>(text, sizes, pieces_in_place) != whole)
            fail("the pieces differ from the whole");
        if (br2nl::testing::reference_html(text) != whole) fail("the whole differs from the reference");
        return 0;
    }
    const std::string whole = convert_whole<DefaultMode>(text, whole_in_place);
    if (convert_in_pieces<DefaultMode>(text, sizes, pieces_in_place) != whole) fail("the pieces differ from the whole");
    if (scan(text) != whole) fail("the whole differs from the scanner's output");
    return 0;
}
