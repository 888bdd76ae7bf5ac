"""Text: str pieces in a Stream, and open() and convert_file() in text
mode, each against decoding the whole and converting it."""

import io
import re

import pytest
from hypothesis import given, settings, strategies as st, HealthCheck

import br2nl
from conftest import assert_canonical, html_text, reference_of, tagged_text

# Line ends of every kind, cut anywhere, beside the tags' pieces.
file_text = st.one_of(tagged_text, html_text, st.lists(st.sampled_from(["\r", "\n", "\r\n", "<br", "\r>", "x"]))
                      .map("".join))
NEWLINES = [None, "", "\n", "\r", "\r\n"]
# Each with the errors that let it hold every str, lone surrogates included.
ENCODINGS = [("utf-8", "surrogatepass"), ("utf-16", "surrogatepass"), ("latin-1", "replace")]


def pieces_of(data, cuts):
    cuts = sorted(min(c, len(data)) for c in cuts)
    return [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]


@given(st.one_of(tagged_text, html_text), st.lists(st.integers(0, 300)), st.booleans())
def test_every_split_of_a_str_stream_is_the_whole(text, cuts, html):
    stream = br2nl.Stream(html=html)
    out = [stream.convert(piece) for piece in pieces_of(text, cuts)] + [stream.finish()]
    assert all(type(piece) is str for piece in out)
    assert "".join(out) == reference_of(html)(text)
    for piece in out:
        assert_canonical(piece)


def lines(text, newline):
    """The lines io reads from `text` with `newline`."""
    if newline == "":
        return io.StringIO(text, newline="").readlines()
    end = newline or "\n"
    return re.findall(f"(?s).*?{re.escape(end)}|.+$", text)


def written(path, text, **arguments):
    with open(path, "w", **arguments) as f:
        f.write(text)
    return path.read_bytes()


@settings(suppress_health_check=[HealthCheck.function_scoped_fixture], max_examples=60)
@given(file_text, st.sampled_from(NEWLINES), st.sampled_from(ENCODINGS), st.booleans(), st.integers(1, 40))
def test_open_and_convert_file_against_the_whole(tmp_path, text, newline, encoding, html, block_size):
    encoding, errors = encoding
    arguments = dict(encoding=encoding, errors=errors, newline=newline)
    src, dst, expected_file = tmp_path / "src", tmp_path / "dst", tmp_path / "expected"
    src.write_bytes(text.encode(encoding, errors))
    with open(src, "r", **arguments) as f:
        expected = reference_of(html)(f.read())
    with br2nl.open(src, "rt", block_size, html=html, **arguments) as f:
        assert f.read() == expected
    with br2nl.open(src, "r", block_size, html=html, **arguments) as f:
        assert list(f) == lines(expected, newline)
    with open(src, "rb") as binary:  # a binary file object, read as text and left open
        with br2nl.open(binary, "r", block_size, html=html, **arguments) as f:
            assert f.read(5) + f.read() == expected
        assert not binary.closed
    assert br2nl.convert_file(src, dst, block_size, html=html, **arguments) == len(expected)
    assert dst.read_bytes() == written(expected_file, expected, **arguments)


def test_text_file_objects_and_their_modes(tmp_path):
    path = tmp_path / "page.html"
    path.write_text("caf\xe9<br/>\u20ac<br>x\n", encoding="utf-8")
    with open(path, encoding="utf-8") as f:
        reader = br2nl.open(f, "r", html=True)
        assert list(reader) == ["caf\xe9\n", "\u20ac\n", "x\n"] and reader.encoding == "utf-8"
        reader.close()
        assert not f.closed
        f.seek(0)
        out = io.StringIO()
        assert br2nl.convert_file(f, out) == len("caf\xe9<br/>\u20ac\nx\n")
        assert out.getvalue() == "caf\xe9<br/>\u20ac\nx\n"
    with pytest.raises(ValueError, match="binary"):
        br2nl.open(path, "rb", encoding="utf-8")
    with pytest.raises(ValueError, match="encoding"):
        br2nl.open(io.StringIO("x"), "r", encoding="utf-8")


def test_a_file_into_itself_is_refused_in_text_mode_too(tmp_path):
    path = tmp_path / "page.html"
    path.write_text("a<br>b", encoding="utf-8")
    with pytest.raises(br2nl.shutil.SameFileError):
        br2nl.convert_file(path, path, encoding="utf-8")
    assert path.read_text(encoding="utf-8") == "a<br>b"
