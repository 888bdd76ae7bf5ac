// Where the HTML mode's conversion asks the recogniser: the bytes between
// two candidates are copied as they are.
#ifndef BR2NL_CONVERSION_HTML_CANDIDATES_H
#define BR2NL_CONVERSION_HTML_CANDIDATES_H

#include <cstring>

namespace br2nl {

// The first byte in [p, end) at which a tag may begin, or `end`. Every
// tag begins with '<', so the first '<' is the first candidate, and any
// '<' will do: the recogniser turns down the ones that begin no tag.
inline const char* next_html_candidate(const char* p, const char* end) {
    const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p));
    return found ? static_cast<const char*>(found) : end;
}

}  // namespace br2nl

#endif
