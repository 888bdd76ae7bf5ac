// The conversion calls of each mode, named alike, for code that runs the
// same way in either: the tests' helpers and the conversion fuzzer.
#ifndef BR2NL_TESTS_MODES_H
#define BR2NL_TESTS_MODES_H

#include <cstddef>

#include "br2nl.h"

namespace br2nl::testing {

// A mode's calls, its stream and the most bytes the stream holds back at
// the end of a piece, for the tests that run the same way in each mode.
struct DefaultMode {
    using Stream = br2nl_stream;
    static constexpr std::size_t kHeldMax = BR2NL_HELD_MAX;
    static constexpr auto convert = br2nl_convert;
    static constexpr auto stream_init = br2nl_stream_init;
    static constexpr auto stream_convert = br2nl_stream_convert;
    static constexpr auto stream_finish = br2nl_stream_finish;
};

struct HtmlMode {
    using Stream = br2nl_html_stream;
    static constexpr std::size_t kHeldMax = BR2NL_HTML_HELD_MAX;
    static constexpr auto convert = br2nl_html_convert;
    static constexpr auto stream_init = br2nl_html_stream_init;
    static constexpr auto stream_convert = br2nl_html_stream_convert;
    static constexpr auto stream_finish = br2nl_html_stream_finish;
};

}  // namespace br2nl::testing

#endif
