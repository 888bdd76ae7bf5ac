// The HTML mode's examples, each with what it becomes: the cases that
// the reference and every interface of the mode must agree on.
#ifndef BR2NL_TESTS_HTML_EXAMPLES_H
#define BR2NL_TESTS_HTML_EXAMPLES_H

#include <string>
#include <vector>

namespace br2nl::testing {

struct HtmlExample {
    std::string in;
    std::string out;
};

// A tag of exactly `length` bytes: "<br title=\"xx...x\">".
inline std::string html_tag_of_length(std::size_t length) {
    return "<br title=\"" + std::string(length - 13, 'x') + "\">";
}

inline std::vector<HtmlExample> html_examples() {
    using namespace std::string_literals;
    const std::string tag256 = html_tag_of_length(256);
    const std::string tag257 = html_tag_of_length(257);
    return {
        // One newline each.
        {"<br/>", "\n"},
        {"<BR />", "\n"},
        {"<Br\n>", "\n"},
        {"</br>", "\n"},
        {"</BR >", "\n"},
        {"<br clear=\"all\">", "\n"},
        {"<br title=\"a>b\">", "\n"},
        {"<br/x>", "\n"},
        {"<br>", "\n"},
        {"<bR\t\f\r/ >", "\n"},
        {"<br a='x\">'>", "\n"},
        {"<br a = \"x>\">", "\n"},
        {"<br a=>", "\n"},
        {"<br\0>"s, "<br\0>"s},
        // Left as they are.
        {"<brx>", "<brx>"},
        {"<br-x>", "<br-x>"},
        {"<br:x>", "<br:x>"},
        {"< br>", "< br>"},
        {"</ br>", "</ br>"},
        {"<br a=\"x", "<br a=\"x"},
        {"<br\v>", "<br\v>"},
        {"<b", "<b"},
        // A quote opens a value only where one begins.
        {"<br a=x>y\">", "\ny\">"},
        {"<br =\"x>\">", "\n\">"},
        {"<br a\"x>\">", "\n\">"},
        {"<br a=\"x\"=\"y>\">", "\n\">"},
        // A second '<' inside a tag is an attribute's byte.
        {"<br <br>", "\n"},
        {"<<br>>", "<\n>"},
        // No tag: its '<' is copied and the scan goes on behind it.
        {"<br a=\"x <br>", "<br a=\"x \n"},
        {"a<br title=\"\xe9\0\">b"s, "a\nb"},
        // The length bound, '>' included.
        {tag256, "\n"},
        {tag257, tag257},
        {"<br " + tag257, "<br " + tag257},
        {"x" + tag256 + tag256 + "y", "x\n\ny"},
    };
}

}  // namespace br2nl::testing

#endif
