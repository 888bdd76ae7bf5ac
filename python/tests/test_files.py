"""convert_file() and open() on a file larger than their block, with tags
cut by the blocks' ends."""

import io
import os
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


def test_the_count_includes_the_bytes_held_at_the_end():
    sink = io.BytesIO()
    assert br2nl.convert_file(io.BytesIO(b"a<b"), sink) == 3
    assert sink.getvalue() == b"a<b"


class ShortWriter(io.RawIOBase):
    """A raw file that takes at most three bytes a call, as a pipe or a
    socket may."""

    def __init__(self):
        self.taken = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.taken += bytes(data[:3])
        return min(len(data), 3)


def test_a_writer_that_takes_part_gets_everything():
    sink = ShortWriter()
    data = b"one<br>two<BR>three<b"
    assert br2nl.convert_file(io.BytesIO(data), sink, block_size=5) == len(reference(data))
    assert sink.taken == reference(data)


class NothingWriter(ShortWriter):
    """A non-blocking raw file that can take nothing now."""

    def write(self, data):
        return None


def test_a_writer_that_takes_nothing_raises():
    with pytest.raises(BlockingIOError):
        br2nl.convert_file(io.BytesIO(b"a<br>b"), NothingWriter())


def same_paths(tmp_path):
    path = tmp_path / "page.html"
    link = tmp_path / "link.html"
    path.write_bytes(PAGE)
    os.link(path, link)
    return path, link


@pytest.mark.parametrize("open_src, open_dst", [
    (lambda p: p, lambda p: p),
    (str, lambda p: p),
    (lambda p: open(p, "rb"), lambda p: open(p, "r+b")),
    (lambda p: p, lambda p: open(p, "r+b")),
    (lambda p: open(p, "rb"), lambda p: p),
], ids=["paths", "str and path", "file objects", "path into file object", "file object into path"])
@pytest.mark.parametrize("second", ["same", "hard link"])
def test_a_file_into_itself_is_refused_untouched(tmp_path, open_src, open_dst, second):
    path, link = same_paths(tmp_path)
    src, dst = open_src(path), open_dst(path if second == "same" else link)
    try:
        with pytest.raises(shutil.SameFileError):
            br2nl.convert_file(src, dst)
    finally:
        for f in [src, dst]:
            if isinstance(f, io.IOBase):
                f.close()
    assert path.read_bytes() == PAGE


def test_a_device_into_itself_is_no_same_file(tmp_path):
    # Only a regular file is emptied by writing it while it is read.
    assert br2nl.convert_file("/dev/null", "/dev/null") == 0


class SlowRaw(io.RawIOBase):
    """A non-blocking raw file whose reads give what it was made with."""

    def __init__(self, reads):
        self.reads = list(reads)

    def readable(self):
        return True

    def read(self, size=-1):
        return self.reads.pop(0)


def test_a_raw_file_with_nothing_yet_is_not_at_its_end():
    reader = br2nl.ConvertingReader(SlowRaw([None, b"a<br>b", b""]))
    buffer = bytearray(10)
    assert reader.readinto(buffer) is None
    assert reader.readinto(buffer) == 3 and buffer[:3] == b"a\nb"
    assert reader.readinto(buffer) == 0


@pytest.mark.parametrize("mode", ["rb", "br"])
def test_open_takes_a_binary_mode(page, mode):
    with br2nl.open(page, mode) as converted:
        assert converted.read() == reference(PAGE)
    with br2nl.open(page, mode, block_size=7) as converted:
        assert converted.read() == reference(PAGE)


@pytest.mark.parametrize("mode", ["w", "wt", "wb", "r+b", "ab", "x", "rbt"])
def test_open_refuses_other_modes(page, mode):
    with pytest.raises(ValueError, match="'rb', 'r' or 'rt'"):
        br2nl.open(page, mode)
