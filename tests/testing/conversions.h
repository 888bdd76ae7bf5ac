// The conversion calls of either mode, run the ways a host may run them:
// whole, in place, and in pieces, out of place and in place. Every input
// and output lies in a heap block of exactly the room the header states,
// so that AddressSanitizer sees a byte read or written past it.
#ifndef BR2NL_TESTS_CONVERSIONS_H
#define BR2NL_TESTS_CONVERSIONS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "br2nl.h"
#include "testing/modes.h"

namespace br2nl::testing {

// The `n` bytes a call says it wrote into `room`, or a failure when that is
// more than the room it was given.
inline std::string written(const std::vector<char>& room, std::size_t n) {
    if (n > room.size()) {
        ADD_FAILURE() << "a call wrote " << n << " bytes into " << room.size() << " bytes of room";
        return {};
    }
    return std::string(room.data(), n);
}

template <typename Mode>
std::string convert_whole(const std::string& text) {
    const std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(text.size());
    return written(out, Mode::convert(out.data(), in.data(), in.size()));
}

template <typename Mode>
std::string convert_whole_in_place(const std::string& text) {
    std::vector<char> block(text.begin(), text.end());
    return written(block, Mode::convert(block.data(), block.data(), block.size()));
}

// What each piece wrote, in order; the last is what ending the input wrote.
using PieceOutputs = std::vector<std::string>;

inline std::string joined(const PieceOutputs& outputs) {
    std::string all;
    for (const std::string& output : outputs) all += output;
    return all;
}

// Each piece in a block of its own, into a block of the room it needs.
// `after_each`, when given, sees the stream, what the pieces wrote and
// the length of the text so far after every piece.
template <typename Mode, typename AfterEach>
PieceOutputs convert_in_pieces(const std::string& text, const std::vector<std::size_t>& sizes, AfterEach after_each) {
    typename Mode::Stream stream;
    Mode::stream_init(&stream);
    PieceOutputs outputs;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        const std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(at),
                                      text.begin() + static_cast<std::ptrdiff_t>(at + size));
        std::vector<char> out(size + Mode::kHeldMax);
        outputs.push_back(written(out, Mode::stream_convert(&stream, out.data(), piece.data(), size)));
        at += size;
        after_each(stream, outputs, at);
    }
    std::vector<char> out(Mode::kHeldMax);
    outputs.push_back(written(out, Mode::stream_finish(&stream, out.data())));
    return outputs;
}

template <typename Mode>
PieceOutputs convert_in_pieces(const std::string& text, const std::vector<std::size_t>& sizes) {
    return convert_in_pieces<Mode>(text, sizes, [](const typename Mode::Stream&, const PieceOutputs&, std::size_t) {});
}

// The whole text read into one block behind the mode's held bytes of
// room, each piece's output written over the text already converted.
template <typename Mode>
std::string convert_in_pieces_in_place(const std::string& text, const std::vector<std::size_t>& sizes) {
    std::vector<char> block(Mode::kHeldMax);
    block.insert(block.end(), text.begin(), text.end());
    typename Mode::Stream stream;
    Mode::stream_init(&stream);
    std::size_t converted = 0;
    std::size_t out = 0;
    for (std::size_t size : sizes) {
        out += Mode::stream_convert(&stream, block.data() + out, block.data() + Mode::kHeldMax + converted, size);
        converted += size;
        if (out > converted) {
            ADD_FAILURE() << "the output overtook the input: " << out << " bytes from " << converted;
            return {};
        }
    }
    std::vector<char> end(Mode::kHeldMax);
    return std::string(block.data(), out) + written(end, Mode::stream_finish(&stream, end.data()));
}

}  // namespace br2nl::testing

#endif
