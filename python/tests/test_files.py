"""convert_file() and open() on a file larger than their block, with tags
cut by the blocks' ends."""

import io
import shutil

import pytest

import br2nl
from conftest import reference

BLOCK = 4096
# 7 bytes a line: every block boundary falls somewhere else in a tag.
PAGE = b"".join(b"%d<br>x<BR>y<Br>\n" % i for i in range(20_000))


@pytest.fixture
def page(tmp_path):
    path = tmp_path / "page.html"
    path.write_bytes(PAGE)
    return path


def test_convert_file_between_paths_and_file_objects(page, tmp_path):
    out = tmp_path / "page.txt"
    assert br2nl.convert_file(page, out, block_size=BLOCK) == len(reference(PAGE))
    assert out.read_bytes() == reference(PAGE)
    sink = io.BytesIO()
    with open(page, "rb") as src:
        br2nl.convert_file(src, sink, block_size=BLOCK)
        assert not src.closed
    assert sink.getvalue() == reference(PAGE)
    br2nl.convert_file(io.BytesIO(PAGE), str(out), block_size=7)
    assert out.read_bytes() == reference(PAGE)


@pytest.mark.parametrize("block_size", [1, 3, BLOCK])
def test_open_reads_converted(page, block_size):
    with br2nl.open(page, block_size=block_size) as converted:
        assert converted.read() == reference(PAGE)


def test_open_by_lines_and_copyfileobj(page):
    with br2nl.open(str(page), block_size=BLOCK) as converted:
        assert list(converted) == reference(PAGE).splitlines(keepends=True)
    sink = io.BytesIO()
    with open(page, "rb") as src:
        shutil.copyfileobj(br2nl.open(src, block_size=BLOCK), sink, 1000)
        assert not src.closed
    assert sink.getvalue() == reference(PAGE)


def test_a_tag_cut_at_the_end_of_the_file_stays():
    for data in [b"a<", b"a<B", b"a<br"]:
        assert br2nl.open(io.BytesIO(data), block_size=1).read() == data
