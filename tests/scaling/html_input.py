"""Inputs on which the HTML mode's cuts go wrong unless they follow its
rule: tags that hold newlines and quoted '>' and run to the mode's bound
of 256 bytes, placed across each cut that the default mode's rule makes."""

PARAGRAPH = (b"<p>one<br>two<BR>three <Br/> four</p>\r\n"
             + b"plain text, nothing that begins a tag\n" * 7
             + b"caf\xe9\0 and </b>, <b>bold</b>\n")
END = b'<br title="unfinished'


def long_tag(length, start=b"<br", quote=b'"'):
    """`length` bytes that one tag spans, up to 256 bytes: a quoted value
    that holds '>' and a newline, and a newline just before the closing
    '>', so that a cut behind either falls inside the tag. Longer, they are
    no tag, and the scan reads on inside them."""
    head = start + b" title=" + quote + b"a>b\n"
    tail = quote + b" \n>"
    return head + b"c" * (length - len(head) - len(tail)) + tail


ACROSS = [long_tag(200), long_tag(255, b"</BR", b"'"), long_tag(256, b"<Br"),
          long_tag(257, b"<bR", b"'"), b'<br\nclear="all">', b"</br title='a\n>b'>"]


# The blocks the tests cut the large inputs into.
BLOCK = 1 << 20


def html_input(size, block, behind):
    """About `size` bytes of paragraphs with a tag of ACROSS across each cut
    that the default mode's rule makes in blocks of `block` bytes (more
    than any tag and paragraph together). Each tag's first newline lies on
    a border; the default rule cuts `behind` bytes past it (1 for GNU
    parallel, which cuts behind a newline; 0 for ranges, cut where they
    end), and the next border is `block` bytes past that cut. The
    paragraphs give the HTML rule places to cut between the tags."""
    out = bytearray()
    border = block
    i = 0
    while len(out) < size:
        tag = ACROSS[i % len(ACROSS)]
        begin = border - tag.index(b"\n")
        out += PARAGRAPH * ((begin - len(out)) // len(PARAGRAPH))
        out += b"x" * (begin - len(out))  # no newline, no candidate
        out += tag
        border += behind + block
        i += 1
    return bytes(out + PARAGRAPH + END)
