"""Inputs the tests share: pieces that make tags, their near misses, NULs,
non-ASCII text of every width and lone surrogates, and the reference
conversion that br2nl must equal."""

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
