// The filter's two modes: the two spellings <br> and <BR> (the default),
// or every line-break tag that HTML reads (--html). The readers of FILE
// operands and of -i take the mode's conversion in pieces as a
// PieceConversion, and need not know which it is.
#ifndef BR2NL_FILTER_CONVERSION_MODE_H
#define BR2NL_FILTER_CONVERSION_MODE_H

#include <cstddef>

#include "br2nl.h"

namespace br2nl {

enum class ConversionMode { DEFAULT, HTML };

// A conversion in pieces of either mode, over a stream that lives
// elsewhere: the caller's br2nl_stream or br2nl_html_stream.
class PieceConversion {
  public:
    // The most bytes either mode holds back, and so the room a caller
    // gives a piece's output beyond the piece, and the end of the input.
    static constexpr std::size_t HELD_MAX = BR2NL_HTML_HELD_MAX > BR2NL_HELD_MAX ? BR2NL_HTML_HELD_MAX : BR2NL_HELD_MAX;

    // Not explicit: a stream of either mode is passed as it is.
    PieceConversion(br2nl_stream* stream) : plain_(stream) {}
    PieceConversion(br2nl_html_stream* stream) : html_(stream) {}

    std::size_t convert(char* out, const char* in, std::size_t len) const {
        return html_ ? br2nl_html_stream_convert(html_, out, in, len) : br2nl_stream_convert(plain_, out, in, len);
    }
    std::size_t finish(char* out) const {
        return html_ ? br2nl_html_stream_finish(html_, out) : br2nl_stream_finish(plain_, out);
    }

  private:
    br2nl_stream* plain_ = nullptr;
    br2nl_html_stream* html_ = nullptr;
};

// A fresh stream of one mode, ready for a new input.
class ModeStream {
  public:
    explicit ModeStream(ConversionMode mode) : mode_(mode) {
        br2nl_stream_init(&plain_);
        br2nl_html_stream_init(&html_);
    }
    PieceConversion conversion() {
        if (mode_ == ConversionMode::HTML) return &html_;
        return &plain_;
    }

  private:
    ConversionMode mode_;
    br2nl_stream plain_;
    br2nl_html_stream html_;
};

}  // namespace br2nl

#endif
