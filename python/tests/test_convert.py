"""convert() and convert_in_place(): the result of the replace chain for
every input, every kind of buffer, and the errors Python raises."""

import array
import mmap
import sys
import threading
import time

import numpy
import pytest
from hypothesis import given, settings

import br2nl
from conftest import assert_canonical, long_tagged_text, reference, tagged_bytes, tagged_text

# Longer than the size from which the GIL is released.
LARGE = 300_000


@given(tagged_bytes)
@settings(max_examples=500)
def test_bytes_as_the_replace_chain(data):
    assert br2nl.convert(data) == reference(data)


@given(tagged_text)
@settings(max_examples=500)
def test_str_as_the_replace_chain(text):
    converted = br2nl.convert(text)
    assert type(converted) is str
    assert converted == reference(text)


@given(long_tagged_text)
@settings(max_examples=300)
def test_long_str_of_each_kind_as_the_replace_chain(text):
    converted = br2nl.convert(text)
    assert converted == reference(text)
    assert_canonical(converted)


@pytest.mark.parametrize("wide", ["", "\u00e9", "\u20ac", "\U0001f600"])
def test_large_str_of_each_width(wide):
    text = ("a<br>b" + wide + "<BR><Br>\u043c<" * 7) * (LARGE // 40) + "<br"
    assert br2nl.convert(text) == reference(text)


def test_wide_str_past_the_stack_buffer():
    # The stack buffer is counted in bytes: 1100 four-byte code units
    # overflow it though 1100 one-byte ones would not.
    text = "\U0001f600<br>x" * 1000
    for n in [1100, 2000, 4000]:
        assert br2nl.convert(text[:n]) == reference(text[:n])


@pytest.mark.parametrize("make", [
    bytes, bytearray, memoryview, lambda b: memoryview(bytearray(b)),
    lambda b: array.array("B", b), lambda b: memoryview(b).cast("c"),
])
@pytest.mark.parametrize("data", [b"", b"plain", b"a<br>b<BR>c<Br><br", b"x<br>" * (LARGE // 5)])
def test_every_bytes_like_gives_bytes(make, data):
    converted = br2nl.convert(make(data))
    assert type(converted) is bytes
    assert converted == reference(data)


def test_buffers_that_are_not_bytes_in_a_row():
    data = b"<br>x<BR>y" * 10
    strided = memoryview(data)[::2]
    assert br2nl.convert(strided) == reference(bytes(strided))
    words = array.array("H", [0x623C, 0x3E72, 0x4241])  # "<br>AB" in little endian
    assert br2nl.convert(words) == reference(words.tobytes())
    # Contiguous in Fortran order: read in C order, as bytes() reads it.
    grid = numpy.asfortranarray(numpy.frombuffer(b"<br>abcd", "u1").reshape(2, 4))
    assert br2nl.convert(memoryview(grid)) == b"\nabcd"


@pytest.mark.parametrize("scalar", [numpy.int64(7), numpy.bool_(True), numpy.float32(1.5), numpy.float64(2.5),
                                    numpy.datetime64("2024-01-01"), numpy.void(b"<br>")], ids=repr)
def test_numpy_scalars_that_are_not_text_are_refused(scalar):
    # They have the buffer protocol, whose bytes are the value's machine
    # representation, not text.
    with pytest.raises(TypeError):
        br2nl.convert(scalar)


def test_numpy_text_scalars_convert_as_str_and_bytes():
    assert br2nl.convert(numpy.str_("a<br>b\u20ac")) == "a\nb\u20ac"
    assert br2nl.convert(numpy.bytes_(b"a<BR>b")) == b"a\nb"


def test_mmap(tmp_path):
    path = tmp_path / "page"
    path.write_bytes(b"one<br>two<BR>three" * 1000)
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        assert br2nl.convert(mapped) == reference(path.read_bytes())


def test_unchanged_str_and_bytes_come_back_themselves():
    for data in [b"", b"no tag <Br> <br", "", "caf\u00e9 <p>", "\u20ac<b", "\U0001f600"]:
        assert br2nl.convert(data) is data
    # Subclasses give the base type, as the replace methods do.
    class Text(str):
        pass
    for text in [Text("plain"), Text("x<" * 2500), Text("\u20ac<" * 2500)]:  # on the stack and off it
        converted = br2nl.convert(text)
        assert type(converted) is str and converted == text
    assert br2nl.convert(bytearray(b"plain")) == b"plain"


@pytest.mark.parametrize("wrong", [None, 3, 1.5, ["<br>"], object()])
def test_wrong_types(wrong):
    with pytest.raises(TypeError):
        br2nl.convert(wrong)
    with pytest.raises(TypeError):
        br2nl.convert_in_place(wrong)


@given(tagged_bytes)
def test_in_place(data):
    buf = bytearray(data)
    n = br2nl.convert_in_place(buf)
    expected = reference(data)
    assert n == len(expected)
    assert buf[:n] == expected
    assert len(buf) == len(data)


def test_in_place_through_views_and_mmap(tmp_path):
    data = b"a<br>b<BR>c<bR>" * (LARGE // 15)
    buf = bytearray(b"..." + data)
    assert br2nl.convert_in_place(memoryview(buf)[3:]) == len(reference(data))
    assert buf[3:3 + len(reference(data))] == reference(data)
    path = tmp_path / "page"
    path.write_bytes(data)
    with open(path, "r+b") as f, mmap.mmap(f.fileno(), 0) as mapped:
        n = br2nl.convert_in_place(mapped)
        assert mapped[:n] == reference(data)


def test_into_a_buffer_of_the_callers():
    data = b"a<br>b<BR>c<Br>" * (LARGE // 15)
    expected = reference(data)
    out = bytearray(len(data) + 5)
    assert br2nl.convert_into(data, out) == len(expected)
    assert out[:len(expected)] == expected
    # In place, and into the same memory before the input.
    buf = bytearray(b"....." + data)
    assert br2nl.convert_into(memoryview(buf)[5:], buf) == len(expected)
    assert buf[:len(expected)] == expected
    with pytest.raises(ValueError):
        br2nl.convert_into(memoryview(buf)[:10], memoryview(buf)[1:])  # behind the input's start
    same = bytearray(b"a<br>b")
    assert br2nl.convert_into(same, same) == 3 and same[:3] == b"a\nb"
    with pytest.raises(ValueError):
        br2nl.convert_into(b"a<br>b", bytearray(5))  # too small
    with pytest.raises(BufferError):
        br2nl.convert_into(b"a<br>b", b"123456")
    with pytest.raises(TypeError):
        br2nl.convert_into("a<br>b", bytearray(6))
    with pytest.raises(TypeError):
        br2nl.convert_into(b"a<br>b")


@pytest.mark.parametrize("read_only", [b"a<br>b", memoryview(bytearray(b"a<br>b")).toreadonly()])
def test_in_place_refuses_read_only_buffers(read_only):
    before = bytes(read_only)
    with pytest.raises(BufferError):
        br2nl.convert_in_place(read_only)
    assert bytes(read_only) == before
    with pytest.raises(TypeError):
        br2nl.convert_in_place("a<br>b")


def test_threads_convert_at_once():
    inputs = [bytes([i]) + b"<br>x<BR>y<bR>" * (LARGE // 14) for i in range(8)]
    inputs += [s.decode("latin-1") + "\u20ac" for s in inputs]
    expected = [reference(d) for d in inputs]
    results = [None] * len(inputs)
    start = threading.Barrier(len(inputs))

    def run(i):
        start.wait()
        for _ in range(5):
            results[i] = br2nl.convert(inputs[i])

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(inputs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected


def test_other_threads_run_while_bytes_convert():
    """Samples of the clock from another thread fall inside the call, away
    from its ends: the thread ran while the bytes converted, not only in
    the moments before and after it. The input takes a good part of a
    second, so that the other thread is sure to run if it can."""
    huge = b"<br>x" * 40_000_000
    samples = []
    running = threading.Event()
    stop = False

    def sample():
        while not stop:
            samples.append(time.perf_counter_ns())
            running.set()

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        running.wait()
        begin = time.perf_counter_ns()
        converted = br2nl.convert(huge)
        end = time.perf_counter_ns()
    finally:
        stop = True
        sampler.join()
    assert len(converted) == 2 * len(huge) // 5
    quarter = (end - begin) // 4
    assert any(begin + quarter < t < end - quarter for t in samples)


@pytest.fixture
def no_forced_switches():
    """A thread that holds the GIL keeps it until it releases it itself."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    yield
    sys.setswitchinterval(interval)


def cell(i, tag):
    """A cell large enough that its conversion releases the GIL."""
    return bytes([i]) + tag.join([b""] + [b"x"] * 200_000)


def test_a_list_emptied_by_another_thread_converts_whole(no_forced_switches):
    """The other thread clears the list as soon as the first cell releases
    the GIL: the call converts the cells it was given."""
    cells = [cell(i, b"<br>") for i in range(40)]
    go = threading.Event()

    def drop():
        go.wait()
        cells.clear()

    dropper = threading.Thread(target=drop)
    dropper.start()
    go.set()
    converted = br2nl.convert_all(cells)
    dropper.join()
    assert not cells
    assert converted == [cell(i, b"\n") for i in range(40)]

