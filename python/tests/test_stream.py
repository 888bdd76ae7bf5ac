"""Stream: any split of an input converts as the whole does, and a finished
stream is empty again."""

import threading

import pytest
from hypothesis import given, strategies as st

import br2nl
from conftest import reference, tagged_bytes

SHORT = [b"", b"<", b"<br>", b"a<br>b", b"<<br>>", b"<BR<br>", b"x<Br><bR>y<BR", b"<br\0<BR>\xe9<b"]


def through(stream, pieces):
    return b"".join(stream.convert(p) for p in pieces) + stream.finish()


@pytest.mark.parametrize("data", SHORT)
def test_every_split_in_two_and_three(data):
    stream = br2nl.Stream()
    n = len(data)
    for i in range(n + 1):
        for j in range(i, n + 1):
            assert through(stream, [data[:i], data[i:j], data[j:]]) == reference(data), (i, j)
            assert stream.held == 0


@given(tagged_bytes, st.lists(st.integers(0, 64)))
def test_random_splits(data, cuts):
    cuts = sorted(min(c, len(data)) for c in cuts)
    pieces = [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]
    assert through(br2nl.Stream(), pieces) == reference(data)


def test_held_bytes_and_reuse():
    stream = br2nl.Stream()
    assert stream.convert(b"a<B") == b"a"
    assert stream.held == 2
    assert stream.convert(memoryview(b"R")) == b""
    assert stream.held == 3
    assert stream.finish() == b"<BR"  # a tag the input ends inside is none
    assert stream.held == 0
    assert through(stream, [b"x<b", b"r>"]) == b"x\n"


def test_held_bytes_come_out_before_a_piece_of_any_length():
    # The output of a piece has room for the piece and what was held.
    for n in range(3001):
        stream = br2nl.Stream()
        assert through(stream, [b"q<BR", b"z" * n]) == b"q<BR" + b"z" * n


def test_large_pieces_and_errors():
    data = b"<br>." * 50_000
    stream = br2nl.Stream()
    assert through(stream, [data[:123_457], data[123_457:]]) == reference(data)
    for wrong in [None, 7]:
        with pytest.raises(TypeError):
            stream.convert(wrong)
    with pytest.raises(TypeError):
        br2nl.Stream(1)


def test_streams_in_threads():
    data = b"a<br>b<BR>" * 40_000
    results = []

    def run():
        stream = br2nl.Stream()
        results.append(through(stream, [data[i:i + 65_537] for i in range(0, len(data), 65_537)]))

    threads = [threading.Thread(target=run) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [reference(data)] * 4


def test_a_stream_in_use_refuses_another_thread():
    """While one thread converts a large piece with the GIL released,
    another's call on the same stream is refused, not run on its state."""
    stream = br2nl.Stream()
    huge = b"<br>x" * 40_000_000
    converting = threading.Event()

    def run():
        converting.set()
        stream.convert(huge)

    converter = threading.Thread(target=run)
    converter.start()
    converting.wait()
    refused = False
    while converter.is_alive() and not refused:
        try:
            stream.convert(b"y")
        except RuntimeError:
            refused = True
    converter.join()
    assert refused
    assert through(stream, [b"a<b", b"r>"]) == b"a\n"
