"""Inputs the tests share: pieces that make tags, their near misses, NULs,
non-ASCII text of every width and lone surrogates, and the reference
conversion that br2nl must equal."""

import sys

from hypothesis import strategies as st

BYTE_PIECES = [b"<br>", b"<BR>", b"<", b"<b", b"<br", b"<B", b"<BR", b"<Br>", b"<bR>", b"<br/>",
               b"<br >", b"b", b"r", b">", b"B", b"R", b"\0", b"\n", b"\xe9", b"\xff", b"x"]
TEXT_PIECES = [p.decode("latin-1") for p in BYTE_PIECES] + ["\u20ac", "\u043c", "\u3c00", "\U0001f600",
                                                            "\ud800", "\udc3c", "\U0001003c"]


def reference(data):
    if isinstance(data, str):
        return data.replace("<br>", "\n").replace("<BR>", "\n")
    return bytes(data).replace(b"<br>", b"\n").replace(b"<BR>", b"\n")


# Random bytes find few tags; joined pieces find many, side by side.
tagged_bytes = st.one_of(st.binary(), st.lists(st.sampled_from(BYTE_PIECES)).map(b"".join))
tagged_text = st.one_of(
    st.text(alphabet=st.characters(blacklist_categories=())),
    st.lists(st.sampled_from(TEXT_PIECES)).map("".join),
    # One wide character makes the whole string wide: tags in UCS-2 and UCS-4.
    st.tuples(st.lists(st.sampled_from(TEXT_PIECES[:len(BYTE_PIECES)])).map("".join),
              st.sampled_from(["", "\u20ac", "\U0001f600"]), st.integers(0, 64))
    .map(lambda t: t[0][:t[2]] + t[1] + t[0][t[2]:]),
)

# Long enough for the block paths, which take a str's code units 64 at a
# time: tags and their near misses at every place of a few steps, in each
# kind of str, with the character that makes it wide anywhere.
long_tagged_text = st.tuples(st.lists(st.sampled_from(TEXT_PIECES), min_size=30, max_size=300).map("".join),
                             st.sampled_from(["\xe9", "\u20ac", "\U0001f600", "\udc3c"]), st.integers(0, 1000)) \
    .map(lambda t: t[0][:t[2]] + t[1] + t[0][t[2]:])


# The HTML mode's rule, read as the HTML tokenizer reads a tag's
# attributes, with its states merged where they act alike: after a quoted
# value and after a '/', a byte is read as before a name; after a name, as
# in one. Every character but the ASCII ones named here is ordinary.
SPACE = "\t\n\f\r "
TAG_MAX = 256


def _next_state(state, c):
    if state in ('"', "'"):
        return "before name" if c == state else state
    if c == ">":
        return "end"
    if state == "before value":
        return "before value" if c in SPACE else c if c in "\"'" else "unquoted"
    if state == "unquoted":
        return "before name" if c in SPACE else state
    if c == "/":
        return "before name"
    if state == "name" and c == "=":
        return "before value"
    return state if c in SPACE else "name"


def _tag_length(text, at):
    """The length of the tag at text[at], or 0 when there is none there."""
    i = at + (2 if text[at + 1:at + 2] == "/" else 1)
    if text[at] != "<" or text[i:i + 2] not in ("br", "bR", "Br", "BR"):
        return 0
    i += 2
    if text[i:i + 1] == ">":
        return i + 1 - at
    if text[i:i + 1] not in tuple(SPACE + "/"):
        return 0
    state = "before name"
    for j in range(i + 1, min(len(text), at + TAG_MAX)):
        state = _next_state(state, text[j])
        if state == "end":
            return j + 1 - at
    return 0


def html_reference(data):
    if not isinstance(data, str):
        return html_reference(bytes(data).decode("latin-1")).encode("latin-1")
    out, i = [], 0
    while i < len(data):
        length = _tag_length(data, i) if data[i] == "<" else 0
        out.append("\n" if length else data[i])
        i += length or 1
    return "".join(out)


def reference_of(html):
    return html_reference if html else reference


HTML_PIECES = ["<br", "<BR", "</", "<", "b", "R", "/", ">", " ", "\n", "=", '"', "'", "a", "\0",
               "<br>", "<br/>", "<br title=\"a>b\">", "a" * 120]
# Code units that a careless narrowing reads as '<', '>', '"', 'b' or '=',
# and characters that a tag may hold and take away.
WIDE_PIECES = ["\u013c", "\u013e", "\u0122", "\u0162", "\U0001003d", "\u20ac", "\U0001f600", "\ud800", "\xe9"]


def _widened(text, wide, at):
    return text[:at] + wide + text[at:]


html_text = st.one_of(
    st.text(alphabet=st.sampled_from(list(SPACE + "<>/=\"'bBrRx\xe9\u20ac\U0001f600"))),
    st.tuples(st.lists(st.sampled_from(HTML_PIECES + WIDE_PIECES)).map("".join),
              st.sampled_from(["", "\xe9", "\u20ac", "\U0001f600"]), st.integers(0, 300))
    .map(lambda t: _widened(*t)),
)
html_bytes = st.one_of(st.binary(), st.lists(st.sampled_from(HTML_PIECES + ["\xe9", "\xff"]))
                       .map(lambda pieces: "".join(pieces).encode("latin-1")))


def assert_canonical(text):
    """`text` is of the narrowest kind that holds it, as every str must be:
    a copy made afresh has its size and its ASCII flag."""
    fresh = "".join(list(text))
    assert sys.getsizeof(text) == sys.getsizeof(fresh) and text.isascii() == fresh.isascii()
