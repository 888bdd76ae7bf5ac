// The HTML mode's conversion calls, run the ways a host may run them:
// whole, in place, and in pieces, out of place and in place. Every input
// and output lies in a heap block of exactly the room the header states,
// so that AddressSanitizer sees a byte read or written past it.
#ifndef BR2NL_TESTS_HTML_CONVERSIONS_H
#define BR2NL_TESTS_HTML_CONVERSIONS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br2nl.h"

namespace br2nl::testing {

// The `n` bytes a call says it wrote into `room`, or a failure when that is
// more than the room it was given.
inline std::string html_written(const std::vector<char>& room, std::size_t n) {
    if (n > room.size()) {
        ADD_FAILURE() << "a call wrote " << n << " bytes into " << room.size() << " bytes of room";
        return {};
    }
    return std::string(room.data(), n);
}

inline std::string html_convert_whole(const std::string& text) {
    const std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(text.size());
    return html_written(out, br2nl_html_convert(out.data(), in.data(), in.size()));
}

inline std::string html_convert_whole_in_place(const std::string& text) {
    std::vector<char> block(text.begin(), text.end());
    return html_written(block, br2nl_html_convert(block.data(), block.data(), block.size()));
}

// What each piece wrote, in order; the last is what ending the input wrote.
using HtmlPieceOutputs = std::vector<std::string>;

inline std::string html_joined(const HtmlPieceOutputs& outputs) {
    std::string all;
    for (const std::string& output : outputs) all += output;
    return all;
}

// Each piece in a block of its own, into a block of the room it needs.
// `after_each`, when given, sees the stream and the text so far after
// every piece.
template <typename AfterEach>
HtmlPieceOutputs html_convert_in_pieces(const std::string& text, const std::vector<std::size_t>& sizes,
                                        AfterEach after_each) {
    br2nl_html_stream stream;
    br2nl_html_stream_init(&stream);
    HtmlPieceOutputs outputs;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        const std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(at),
                                      text.begin() + static_cast<std::ptrdiff_t>(at + size));
        std::vector<char> out(size + BR2NL_HTML_HELD_MAX);
        outputs.push_back(html_written(out, br2nl_html_stream_convert(&stream, out.data(), piece.data(), size)));
        at += size;
        after_each(stream, outputs, at);
    }
    std::vector<char> out(BR2NL_HTML_HELD_MAX);
    outputs.push_back(html_written(out, br2nl_html_stream_finish(&stream, out.data())));
    return outputs;
}

inline HtmlPieceOutputs html_convert_in_pieces(const std::string& text, const std::vector<std::size_t>& sizes) {
    return html_convert_in_pieces(text, sizes, [](const br2nl_html_stream&, const HtmlPieceOutputs&, std::size_t) {});
}

// The whole text read into one block behind BR2NL_HTML_HELD_MAX bytes of
// room, each piece's output written over the text already converted.
inline std::string html_convert_in_pieces_in_place(const std::string& text, const std::vector<std::size_t>& sizes) {
    std::vector<char> block(BR2NL_HTML_HELD_MAX);
    block.insert(block.end(), text.begin(), text.end());
    br2nl_html_stream stream;
    br2nl_html_stream_init(&stream);
    std::size_t converted = 0;
    std::size_t out = 0;
    for (std::size_t size : sizes) {
        out += br2nl_html_stream_convert(&stream, block.data() + out, block.data() + BR2NL_HTML_HELD_MAX + converted,
                                         size);
        converted += size;
        if (out > converted) {
            ADD_FAILURE() << "the output overtook the input: " << out << " bytes from " << converted;
            return {};
        }
    }
    std::vector<char> end(BR2NL_HTML_HELD_MAX);
    return std::string(block.data(), out) + html_written(end, br2nl_html_stream_finish(&stream, end.data()));
}

}  // namespace br2nl::testing

#endif
