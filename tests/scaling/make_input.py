#!/usr/bin/python3
"""Writes what the scaling tests convert, and what the filter makes of it.

    make_input.py BR2NL DIR

DIR/input is one file of about 300 MiB: lines of markup with both tags,
near misses, NUL bytes, bytes 128-255 and CRLF line ends, with one line of
40 MiB in the middle (longer than any block the tests split into) and no
newline at the very end, where a tag is left unfinished. DIR/input.sha256
holds the checksum of the filter's output over the whole of it, in one run.

DIR/pages/ holds two hundred files cut from the start of DIR/input at
arbitrary bytes, so that many of them end inside a tag that the next one
finishes; each file converts on its own, never joined to its neighbour.
Among them are an empty file and names with a space and a quote.
DIR/pages.json maps each name to the checksum of the filter's output over
that file, and DIR/pages-html.json to that of `br2nl --html`.

DIR/html-parallel and DIR/html-ranges are for the HTML mode: 24 MiB each,
with a tag that holds newlines across each cut that the default mode's
rule makes in blocks of 1 MiB, the one as GNU parallel cuts, behind a
newline, the other as ranges are cut, anywhere (html_input.py). Beside
each, FILE.sha256 holds the checksum of `br2nl --html` over it.

The bytes come from the benchmark corpora's seeded generator, so every
machine converts the same input.
"""

import itertools
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import make_corpus  # noqa: E402

import checksums  # noqa: E402
import html_input  # noqa: E402

SEED = 1
MIB = 1 << 20

# Markup as in the benchmark's tags corpus, with NULs, bytes that are not
# UTF-8, stray carriage returns and tags cut in two inside one line.
PIECES = make_corpus.table_of([
    (b" ", 40), (b"the", 14), (b"text", 12), (b"line", 12), (b"<p>", 14), (b"</p>", 10),
    (b"<br>", 28), (b"<BR>", 16), (b"<Br>", 6), (b"<br >", 6), (b"<br", 8), (b"<b", 8),
    (b"r>", 8), (b"R>", 4), (b"\0", 16), (b"\r", 6), (b"\xe9", 10), (b"\xff", 8), (b"\x80", 4),
    (b"<i>", 6), (b"</i>", 6), (b".", 8), (b",", 6),
])


def crlf_lines(name):
    """Endless lines of PIECES, each ended by CR LF."""
    lines = make_corpus.cut_into_lines(make_corpus.text_of(PIECES, name, SEED), name, SEED, 20, 200)
    return (chunk.replace(b"\n", b"\r\n") for chunk in lines)


def first_bytes(chunks, size):
    """The first `size` bytes of a stream of chunks, as chunks."""
    for chunk in chunks:
        yield chunk[:size]
        size -= min(size, len(chunk))
        if not size:
            return


def write_input(path):
    parts = [
        first_bytes(crlf_lines("scaling/before"), 160 * MIB),
        first_bytes(make_corpus.chunks_of("long-line", SEED), 40 * MIB),
        [b"\r\n"],
        first_bytes(crlf_lines("scaling/after"), 96 * MIB),
        [b"<b"],
    ]
    with open(path, "wb") as f:
        for chunk in itertools.chain.from_iterable(parts):
            f.write(chunk)


def write_pages(input_path, pages):
    """Cuts the start of the input into files of 1 byte to 200 KiB, beside an empty one."""
    names = ["it's a page.html", "two  spaces"] + [f"page{i:03}.html" for i in range(200)]
    rnd = next(make_corpus.random_blocks("scaling/pages", SEED))
    sizes = [1 + int.from_bytes(rnd[3 * i:3 * i + 3], "little") % (200 << 10) for i in range(len(names))]
    os.makedirs(pages)
    open(os.path.join(pages, "empty"), "wb").close()
    with open(input_path, "rb") as f:
        for name, size in zip(names, sizes):
            with open(os.path.join(pages, name), "wb") as page:
                page.write(f.read(size))


def write_checksum(br2nl, path, *options):
    with open(path + ".sha256", "w") as f:
        f.write(checksums.of_conversion(br2nl, path, *options))


def write_html_inputs(br2nl, out_dir):
    for name, behind in [("html-parallel", 1), ("html-ranges", 0)]:
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(html_input.html_input(24 * MIB, html_input.BLOCK, behind))
        write_checksum(br2nl, path, "--html")


def write_pages_checksums(br2nl, pages, json_path, *options):
    expected = {name: checksums.of_conversion(br2nl, os.path.join(pages, name), *options)
                for name in sorted(os.listdir(pages))}
    with open(json_path, "w") as f:
        json.dump(expected, f, indent=1)


def main():
    br2nl, out_dir = sys.argv[1:]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    input_path = os.path.join(out_dir, "input")
    write_input(input_path)
    write_checksum(br2nl, input_path)
    write_html_inputs(br2nl, out_dir)

    pages = os.path.join(out_dir, "pages")
    write_pages(input_path, pages)
    write_pages_checksums(br2nl, pages, os.path.join(out_dir, "pages.json"))
    write_pages_checksums(br2nl, pages, os.path.join(out_dir, "pages-html.json"), "--html")


if __name__ == "__main__":
    main()
