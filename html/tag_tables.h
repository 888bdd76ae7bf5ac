// The automaton that recognises one line-break tag of the HTML mode, in
// the packed form of the scanner's tables (scanner/tables.h): yy_ec maps
// bytes to classes; a state's own transitions sit at html_base[state] +
// class in html_nxt, owned as html_chk says; a lookup that finds another
// state's slot goes on in the state's default, html_def.
//
// The default chain is what HTML's tokenizer calls "reconsume in another
// state": a byte that a state has no transition of its own for is read
// again by its default state. So the tables are built here, at compile
// time, from a description that reads as the tokenizer's states do, and
// the static assertions at the end check both the packing and the rule.
//
// The automaton starts on the '<' and reads at most HTML_TAG_MAX bytes.
// It reaches HTML_TAG on the '>' that ends a tag, and HTML_JAM as soon as
// the bytes can begin no tag. Past "<br" and the byte after it, no byte
// leads to HTML_JAM: only the length bound or the input's end makes such
// bytes no tag.
#ifndef BR2NL_HTML_TAG_TABLES_H
#define BR2NL_HTML_TAG_TABLES_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace br2nl {

// A tag is at most this long, '>' included; the bound keeps the work per
// '<' and the bytes a stream holds back constant.
inline constexpr std::size_t HTML_TAG_MAX = 256;

using HtmlState = std::int16_t;
using HtmlClass = std::uint8_t;

// Byte classes. Every byte not named here, NUL, '<' after the first and
// bytes 128-255 included, is ordinary inside a tag.
enum : HtmlClass {
    HC_OTHER,
    HC_LT,      // '<'
    HC_SLASH,   // '/'
    HC_B,       // 'b', 'B'
    HC_R,       // 'r', 'R'
    HC_SPACE,   // TAB, LF, FF, CR, SPACE
    HC_GT,      // '>'
    HC_EQUALS,  // '='
    HC_DQUOTE,  // '"'
    HC_SQUOTE,  // '\''
    HTML_CLASS_COUNT
};

// States; 0 is no state. HTML_TAG and HTML_JAM end the recogniser.
enum : HtmlState {
    HTML_NO_STATE,
    HTML_START,         // before the '<'
    HTML_TAG_OPEN,      // "<"
    HTML_END_TAG_OPEN,  // "</"
    HTML_NAME_B,        // "<b", "</B", ...
    HTML_NAME_BR,       // "<br": only '>', whitespace or '/' goes on
    HTML_BEFORE_ATTR_NAME,
    HTML_ATTR_NAME,
    HTML_AFTER_ATTR_NAME,
    HTML_BEFORE_ATTR_VALUE,  // after '=': the one place a quote opens a value
    HTML_VALUE_DQUOTED,
    HTML_VALUE_SQUOTED,
    HTML_VALUE_UNQUOTED,
    HTML_AFTER_VALUE_QUOTED,
    HTML_SELF_CLOSING,  // after a '/' between attributes
    HTML_TAG,           // the '>' that ends a tag: accepting
    HTML_JAM,           // no tag
    HTML_STATE_COUNT
};

namespace html_description {

inline constexpr int NO_CLASS = -1;

struct Edge {
    int on = NO_CLASS;
    HtmlState to = HTML_NO_STATE;
};

// What a state does with a class it has no edge for.
enum class Otherwise {
    NO_TAG,        // the bytes are no tag
    STAY,          // the byte belongs where the state is
    RECONSUME_IN,  // the state `in` reads the byte again
};

struct StateRule {
    HtmlState state;
    Edge edges[5];
    Otherwise otherwise;
    HtmlState in = HTML_NO_STATE;  // for RECONSUME_IN
};

using enum Otherwise;

// The rule, one state a line, in the tokenizer's terms. Quotes, '<', '='
// in a name or a value, NUL and bytes 128-255 need no edge: they are the
// state's "otherwise".
// clang-format off: one state a row, as a reader follows them.
inline constexpr StateRule STATES[] = {
    {HTML_START, {{HC_LT, HTML_TAG_OPEN}}, NO_TAG},
    {HTML_TAG_OPEN, {{HC_SLASH, HTML_END_TAG_OPEN}, {HC_B, HTML_NAME_B}}, NO_TAG},
    {HTML_END_TAG_OPEN, {{HC_B, HTML_NAME_B}}, NO_TAG},
    {HTML_NAME_B, {{HC_R, HTML_NAME_BR}}, NO_TAG},
    // "<brx>", "<br-x>", "<br:x>": the tag's name goes on, so it is not br.
    {HTML_NAME_BR, {{HC_GT, HTML_TAG}, {HC_SPACE, HTML_BEFORE_ATTR_NAME}, {HC_SLASH, HTML_SELF_CLOSING}}, NO_TAG},
    // A '=' here is the first byte of a name, not the start of a value.
    {HTML_BEFORE_ATTR_NAME,
     {{HC_SPACE, HTML_BEFORE_ATTR_NAME}, {HC_SLASH, HTML_SELF_CLOSING}, {HC_GT, HTML_TAG}, {HC_EQUALS, HTML_ATTR_NAME}},
     RECONSUME_IN,
     HTML_ATTR_NAME},
    {HTML_ATTR_NAME,
     {{HC_SPACE, HTML_AFTER_ATTR_NAME},
      {HC_SLASH, HTML_SELF_CLOSING},
      {HC_GT, HTML_TAG},
      {HC_EQUALS, HTML_BEFORE_ATTR_VALUE}},
     STAY},
    {HTML_AFTER_ATTR_NAME,
     {{HC_SPACE, HTML_AFTER_ATTR_NAME},
      {HC_SLASH, HTML_SELF_CLOSING},
      {HC_GT, HTML_TAG},
      {HC_EQUALS, HTML_BEFORE_ATTR_VALUE}},
     RECONSUME_IN,
     HTML_ATTR_NAME},
    {HTML_BEFORE_ATTR_VALUE,
     {{HC_SPACE, HTML_BEFORE_ATTR_VALUE},
      {HC_DQUOTE, HTML_VALUE_DQUOTED},
      {HC_SQUOTE, HTML_VALUE_SQUOTED},
      {HC_GT, HTML_TAG}},
     RECONSUME_IN,
     HTML_VALUE_UNQUOTED},
    // Inside quotes only the same quote ends anything: '>' is part of it.
    {HTML_VALUE_DQUOTED, {{HC_DQUOTE, HTML_AFTER_VALUE_QUOTED}}, STAY},
    {HTML_VALUE_SQUOTED, {{HC_SQUOTE, HTML_AFTER_VALUE_QUOTED}}, STAY},
    {HTML_VALUE_UNQUOTED, {{HC_SPACE, HTML_BEFORE_ATTR_NAME}, {HC_GT, HTML_TAG}}, STAY},
    {HTML_AFTER_VALUE_QUOTED,
     {{HC_SPACE, HTML_BEFORE_ATTR_NAME}, {HC_SLASH, HTML_SELF_CLOSING}, {HC_GT, HTML_TAG}},
     RECONSUME_IN,
     HTML_BEFORE_ATTR_NAME},
    {HTML_SELF_CLOSING, {{HC_GT, HTML_TAG}}, RECONSUME_IN, HTML_BEFORE_ATTR_NAME},
    {HTML_TAG, {}, NO_TAG},
    {HTML_JAM, {}, NO_TAG},
};
// clang-format on

constexpr HtmlClass class_of_byte(int byte) {
    switch (byte) {
    case '<':
        return HC_LT;
    case '/':
        return HC_SLASH;
    case 'b':
    case 'B':
        return HC_B;
    case 'r':
    case 'R':
        return HC_R;
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
        return HC_SPACE;
    case '>':
        return HC_GT;
    case '=':
        return HC_EQUALS;
    case '"':
        return HC_DQUOTE;
    case '\'':
        return HC_SQUOTE;
    default:
        return HC_OTHER;
    }
}

constexpr const StateRule& rule_of(HtmlState s) {
    for (const StateRule& rule : STATES)
        if (rule.state == s) return rule;
    return STATES[0];  // unreachable for a real state: every_state_has_one_rule() holds
}

constexpr HtmlState own_edge(const StateRule& rule, HtmlClass c) {
    for (const Edge& edge : rule.edges)
        if (edge.on == c) return edge.to;
    return HTML_NO_STATE;
}

// The transition as the description says it, followed without tables.
constexpr HtmlState described_transition(HtmlState s, HtmlClass c) {
    for (int depth = 0; depth < HTML_STATE_COUNT; ++depth) {
        const StateRule& rule = rule_of(s);
        if (const HtmlState to = own_edge(rule, c)) return to;
        switch (rule.otherwise) {
        case NO_TAG:
            return HTML_JAM;
        case STAY:
            return s;
        case RECONSUME_IN:
            s = rule.in;
            break;
        }
    }
    return HTML_NO_STATE;  // a reconsuming cycle: reaching_no_state_is_impossible() fails
}

// The slots a state owns: its edges, every class for a state that keeps
// unlisted bytes, and all of the jam state's, which ends every chain.
constexpr bool owns_slot(HtmlState s, HtmlClass c) {
    const StateRule& rule = rule_of(s);
    return s == HTML_JAM || rule.otherwise == STAY || own_edge(rule, c) != HTML_NO_STATE;
}

constexpr HtmlState default_of(HtmlState s) {
    if (s == HTML_JAM) return HTML_NO_STATE;
    const StateRule& rule = rule_of(s);
    if (rule.otherwise == RECONSUME_IN) return rule.in;
    return HTML_JAM;
}

// What the slot of state s on class c, which s owns, holds.
constexpr HtmlState owned_target(HtmlState s, HtmlClass c) {
    if (const HtmlState to = own_edge(rule_of(s), c)) return to;
    return s;  // the jam state, or a state that keeps unlisted bytes
}

inline constexpr std::size_t MOST_SLOTS = std::size_t{HTML_STATE_COUNT} * std::size_t{HTML_CLASS_COUNT};

struct Packing {
    std::array<std::int16_t, HTML_STATE_COUNT> base{};
    std::array<std::int16_t, MOST_SLOTS> nxt{};
    std::array<std::int16_t, MOST_SLOTS> chk{};  // 0: a free slot
    std::size_t slots_used = 0;
};

// First fit: each state's window goes at the lowest base where none of
// the slots it owns is taken.
constexpr Packing pack() {
    Packing p;
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s) {
        for (std::size_t base = 0;; ++base) {
            bool fits = true;
            for (HtmlClass c = 0; c < HTML_CLASS_COUNT && fits; ++c) fits = !owns_slot(s, c) || p.chk[base + c] == 0;
            if (!fits) continue;
            p.base[static_cast<std::size_t>(s)] = static_cast<std::int16_t>(base);
            for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c) {
                if (!owns_slot(s, c)) continue;
                p.chk[base + c] = s;
                p.nxt[base + c] = owned_target(s, c);
                if (base + c + 1 > p.slots_used) p.slots_used = base + c + 1;
            }
            break;
        }
    }
    return p;
}

inline constexpr Packing PACKING = pack();

template <std::size_t N>
constexpr std::array<std::int16_t, N> first(const std::array<std::int16_t, MOST_SLOTS>& all) {
    std::array<std::int16_t, N> part{};
    for (std::size_t i = 0; i < N; ++i) part[i] = all[i];
    return part;
}

constexpr std::array<std::int16_t, HTML_STATE_COUNT> defaults() {
    std::array<std::int16_t, HTML_STATE_COUNT> def{};
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s) def[static_cast<std::size_t>(s)] = default_of(s);
    return def;
}

constexpr std::array<std::uint8_t, 256> byte_classes() {
    std::array<std::uint8_t, 256> ec{};
    for (int byte = 0; byte < 256; ++byte) ec[static_cast<std::size_t>(byte)] = class_of_byte(byte);
    return ec;
}

}  // namespace html_description

// The packed tables. The slot tables are as long as the packing needs.
inline constexpr std::array<std::uint8_t, 256> html_ec = html_description::byte_classes();
inline constexpr std::array<std::int16_t, HTML_STATE_COUNT> html_base = html_description::PACKING.base;
inline constexpr std::array<std::int16_t, HTML_STATE_COUNT> html_def = html_description::defaults();
inline constexpr std::size_t HTML_SLOT_COUNT = html_description::PACKING.slots_used;
inline constexpr std::array<std::int16_t, HTML_SLOT_COUNT> html_nxt =
    html_description::first<HTML_SLOT_COUNT>(html_description::PACKING.nxt);
inline constexpr std::array<std::int16_t, HTML_SLOT_COUNT> html_chk =
    html_description::first<HTML_SLOT_COUNT>(html_description::PACKING.chk);

// The transition from state s (not HTML_NO_STATE) on class c. The chain
// ends by the jam state at the latest, which owns every class's slot.
constexpr HtmlState html_transition(HtmlState s, HtmlClass c) {
    while (html_chk[static_cast<std::size_t>(html_base[static_cast<std::size_t>(s)] + c)] != s)
        s = html_def[static_cast<std::size_t>(s)];
    return html_nxt[static_cast<std::size_t>(html_base[static_cast<std::size_t>(s)] + c)];
}

constexpr HtmlClass html_class_of(unsigned char byte) { return html_ec[byte]; }

namespace html_table_checks {

using namespace html_description;

constexpr bool every_state_has_one_rule() {
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s) {
        int rules = 0;
        for (const StateRule& rule : STATES) rules += rule.state == s;
        if (rules != 1) return false;
    }
    return sizeof STATES / sizeof STATES[0] == HTML_STATE_COUNT - 1;
}

// Follows the lookup of one transition and reports whether it stays in
// range and ends within three owner checks: the deepest chain reconsumes
// twice (a '/' between attributes, then before an attribute's name).
constexpr bool lookup_is_bounded(HtmlState s, HtmlClass c) {
    for (int checks = 1; checks <= 3; ++checks) {
        if (s < 1 || s >= HTML_STATE_COUNT) return false;
        const int slot = html_base[static_cast<std::size_t>(s)] + c;
        if (slot < 0 || slot >= static_cast<int>(HTML_SLOT_COUNT)) return false;
        if (html_chk[static_cast<std::size_t>(slot)] == s) return true;
        s = html_def[static_cast<std::size_t>(s)];
    }
    return false;
}

constexpr bool tables_encode_the_description() {
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s)
        for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c) {
            const HtmlState described = described_transition(s, c);
            if (described == HTML_NO_STATE || !lookup_is_bounded(s, c) || html_transition(s, c) != described)
                return false;
        }
    return true;
}

// No transition leads back to the start, so each run reads one tag.
constexpr bool start_is_left_for_good() {
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s)
        for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c)
            if (described_transition(s, c) == HTML_START) return false;
    return true;
}

// The states past "<br" and the byte after it: the tag's attributes.
constexpr bool in_attributes(HtmlState s) { return s >= HTML_BEFORE_ATTR_NAME && s <= HTML_SELF_CLOSING; }
constexpr bool in_quotes(HtmlState s) { return s == HTML_VALUE_DQUOTED || s == HTML_VALUE_SQUOTED; }

// Among the attributes, '>' ends the tag everywhere but inside quotes,
// where only the closing quote leaves; and no byte there makes the bytes
// no tag, so a tag whose '>' is never found is decided by its length.
constexpr bool attributes_end_at_the_first_unquoted_gt() {
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s) {
        if (!in_attributes(s)) continue;
        for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c) {
            const HtmlState to = described_transition(s, c);
            if (to == HTML_JAM || !in_attributes(to) != (to == HTML_TAG)) return false;
            if (in_quotes(s) && to != s && c != (s == HTML_VALUE_DQUOTED ? HC_DQUOTE : HC_SQUOTE)) return false;
        }
        if ((described_transition(s, HC_GT) == HTML_TAG) == in_quotes(s)) return false;
    }
    return true;
}

// A quote opens a value only right where a value begins.
constexpr bool quotes_open_values_only_after_equals() {
    for (HtmlState s = 1; s < HTML_STATE_COUNT; ++s)
        for (const HtmlClass quote : {HC_DQUOTE, HC_SQUOTE})
            if (in_quotes(described_transition(s, quote)) && !in_quotes(s) && s != HTML_BEFORE_ATTR_VALUE) return false;
    return true;
}

// Only "<", an optional "/", a b and an r, then '>', whitespace or '/',
// lead from the start to the attributes or the tag.
constexpr bool the_name_is_br_alone() {
    int reaching = 0;
    for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c) {
        reaching += described_transition(HTML_START, c) != HTML_JAM;
        reaching += described_transition(HTML_TAG_OPEN, c) != HTML_JAM;
        reaching += described_transition(HTML_END_TAG_OPEN, c) != HTML_JAM;
        reaching += described_transition(HTML_NAME_B, c) != HTML_JAM;
        reaching += described_transition(HTML_NAME_BR, c) != HTML_JAM;
    }
    return reaching == 1 + 2 + 1 + 1 + 3 && described_transition(HTML_START, HC_LT) == HTML_TAG_OPEN &&
           described_transition(HTML_NAME_B, HC_R) == HTML_NAME_BR &&
           described_transition(HTML_NAME_BR, HC_GT) == HTML_TAG;
}

constexpr bool classes_as_the_rule_names_them() {
    for (int byte = 0; byte < 256; ++byte) {
        const bool ordinary = byte == 0 || byte >= 128 || (byte >= 'c' && byte <= 'q') || byte == '-' || byte == ':';
        if (ordinary && html_ec[static_cast<std::size_t>(byte)] != HC_OTHER) return false;
    }
    return html_ec['\t'] == HC_SPACE && html_ec['\n'] == HC_SPACE && html_ec['\f'] == HC_SPACE &&
           html_ec['\r'] == HC_SPACE && html_ec[' '] == HC_SPACE && html_ec['\v'] == HC_OTHER && html_ec['B'] == HC_B &&
           html_ec['R'] == HC_R;
}

static_assert(every_state_has_one_rule(), "a state has no rule, or more than one");
static_assert(tables_encode_the_description(), "the packed tables do not encode the described states");
static_assert(start_is_left_for_good(), "a transition leads back to the start");
static_assert(the_name_is_br_alone(), "a name other than br, or </ br, leads into a tag");
static_assert(attributes_end_at_the_first_unquoted_gt(), "an attribute state ends other than at an unquoted '>'");
static_assert(quotes_open_values_only_after_equals(), "a quote opens a value where no value begins");
static_assert(classes_as_the_rule_names_them(), "a byte is in the wrong class");
static_assert(HTML_SLOT_COUNT < MOST_SLOTS, "the packing shares no slot");

}  // namespace html_table_checks
}  // namespace br2nl

#endif
