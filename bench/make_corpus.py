#!/usr/bin/env python3
"""Writes the benchmark corpora: deterministic, seeded, made here.

Every corpus is cut from a pseudo-random byte stream: SHAKE-256 of the
corpus name, the seed and a block number. SHAKE-256 is fixed by its
standard, so a seed gives the same bytes with any Python on any machine
(unlike the random module, whose other methods may change between
versions), and hashlib makes it fast. Pieces of text are picked by mapping
each random byte through a 256-entry table, which stays in C code
(bytes.join over map).

    make_corpus.py DIR [--size BYTES] [--seed N]

writes DIR/real-html, DIR/tags, DIR/plain, DIR/long-line, DIR/random and
DIR/utf16, each of exactly BYTES bytes, and leaves a corpus alone when its
bytes are already there. utf16 is the text of tags encoded as UTF-16LE, as
an HTML page saved as UTF-16 is: every other byte a NUL, and no tag a byte
scanner would see.

real-html is the one corpus nobody here wrote: every `.html` file that the
machine's packages installed under /usr/share, in the order of their
paths, repeated to BYTES. The synthetic corpora have a '<' every few bytes
and flatter nothing but themselves; this one is what users convert. It
differs between machines with other packages, so its stamp records the
files' count and digest, and the script prints them: name them beside a
figure.
"""

import argparse
import hashlib
import itertools
import os
import sys



def random_blocks(name, seed):
    """The corpus's random byte stream, in blocks of 64 KiB."""
    for block in itertools.count():
        yield hashlib.shake_256(f"br2nl-corpus/{name}/{seed}/{block}".encode()).digest(1 << 16)


def table_of(weighted):
    """A 256-entry table in which each piece fills its weight of slots."""
    table = [piece for piece, weight in weighted for _ in range(weight)]
    assert len(table) == 256, len(table)
    return table


def text_of(table, name, seed):
    """Endless text: one piece of `table` for each random byte."""
    for rnd in random_blocks(name, seed):
        yield b"".join(map(table.__getitem__, rnd))


def cut_into_lines(chunks, name, seed, shortest, longest):
    """Ends a line after every `shortest`..`longest` bytes, newline included."""
    rnd = itertools.chain.from_iterable(random_blocks(name + "/lines", seed))
    span = longest - shortest + 1
    rest = b""
    for chunk in chunks:
        text = rest + chunk
        lines = []
        pos = 0
        while True:
            length = shortest + (next(rnd) << 8 | next(rnd)) % span - 1
            if pos + length > len(text):
                break
            lines.append(text[pos:pos + length])
            pos += length
        # The line that did not fit is drawn again with the next chunk.
        rest = text[pos:]
        yield b"\n".join(lines) + b"\n"


# HTML-like text: words, markup, both tags and their near misses, a '<'
# every few bytes.
TAG_PIECES = table_of([
    (b" ", 38), (b"the", 14), (b"of", 10), (b"and", 10), (b"scanner", 6),
    (b"line", 8), (b"break", 6), (b"table", 6), (b"text", 8), (b"a", 10),
    (b"<p>", 16), (b"</p>", 12), (b"<b>", 12), (b"</b>", 12), (b"<br>", 20),
    (b"<BR>", 12), (b"<Br>", 6), (b"<br >", 6), (b"<bR>", 4), (b"<i>", 8),
    (b"</i>", 8), (b"<a href=\"x\">", 4), (b"</a>", 4), (b"&amp;", 2), (b".", 8),
    (b",", 6),
])

# Prose without a single '<'.
PLAIN_PIECES = table_of([
    (b" ", 60), (b"the", 20), (b"of", 14), (b"and", 14), (b"scanner", 10),
    (b"line", 12), (b"break", 10), (b"table", 10), (b"text", 12), (b"a", 16),
    (b"state", 10), (b"byte", 10), (b"buffer", 10), (b"br", 8), (b"BR", 4),
    (b"filter", 10), (b"input", 10), (b".", 10), (b",", 6),
])

# One endless line, dense with beginnings of tags that are not completed,
# and a few that are.
LONG_LINE_PIECES = table_of([
    (b"<", 30), (b"<b", 30), (b"<br", 30), (b"<B", 20), (b"<BR", 20), (b"<Br", 10),
    (b"<br>", 16), (b"<BR>", 8), (b"<<br", 6), (b"r>", 10), (b">", 10), (b"x", 30),
    (b"word", 20), (b" ", 16),
])


REAL_HTML_ROOT = "/usr/share"


def real_html_files(root=REAL_HTML_ROOT):
    """The installed .html files, each once (links to one file count once)."""
    seen = set()
    files = []
    for directory, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".html"):
                continue
            path = os.path.join(directory, name)
            real = os.path.realpath(path)
            if real not in seen and os.path.isfile(real):
                seen.add(real)
                files.append(path)
    if not files:
        sys.exit(f"make_corpus.py: no .html file under {root} to make the real-html corpus of")
    return sorted(files)


def real_html_text(files):
    text = b"".join(open(path, "rb").read() for path in files)
    if not text:
        sys.exit("make_corpus.py: the .html files to make the real-html corpus of are empty")
    return text


def real_html_identity(files):
    """What the real-html corpus is made of: the files' count and digest."""
    return f"{len(files)} files, sha256 {hashlib.sha256(real_html_text(files)).hexdigest()[:16]}"


def utf16_of(chunks):
    # The tags text is ASCII, so latin-1 decodes it byte for byte.
    for chunk in chunks:
        yield chunk.decode("latin-1").encode("utf-16-le")


def chunks_of(name, seed):
    if name == "real-html":
        return itertools.repeat(real_html_text(real_html_files()))
    if name == "random":
        return random_blocks(name, seed)
    if name == "utf16":
        return utf16_of(chunks_of("tags", seed))
    if name == "long-line":
        return text_of(LONG_LINE_PIECES, name, seed)
    table = TAG_PIECES if name == "tags" else PLAIN_PIECES
    return cut_into_lines(text_of(table, name, seed), name, seed, 20, 200)


def write_corpus(path, name, size, seed):
    left = size
    with open(path, "wb") as f:
        for chunk in chunks_of(name, seed):
            f.write(chunk[:left])
            left -= min(left, len(chunk))
            if not left:
                break


# Real text first: it is the figure that matters.
CORPORA = ["real-html", "tags", "plain", "long-line", "random", "utf16"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--size", type=int, default=100 << 20)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    for name in CORPORA:
        path = os.path.join(args.dir, name)
        stamp = f"{path}.seed"
        want = f"{args.size} {args.seed}\n"
        if name == "real-html":
            identity = real_html_identity(real_html_files())
            print(f"real-html: {identity} under {REAL_HTML_ROOT}", file=sys.stderr)
            want = f"{args.size} {identity}\n"
        if os.path.exists(path) and os.path.exists(stamp) and open(stamp).read() == want:
            continue
        write_corpus(path, name, args.size, args.seed)
        with open(stamp, "w") as f:
            f.write(want)
        print(f"wrote {path}", file=sys.stderr)


if __name__ == "__main__":
    main()
