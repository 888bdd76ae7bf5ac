"""html=True: every call against the reference of the rule, for bytes and
for str of every kind, whole, in place and through streams."""

import numpy
import pandas
import pytest
from hypothesis import given, strategies as st

import br2nl
from conftest import assert_canonical, html_bytes, html_reference, html_text

# The rule's examples, and its bounds: a tag of 256 characters is one, of
# 257 none, and a '<br>' inside an unterminated value still converts.
CASES = [
    ("<br/>", "\n"), ("<BR />", "\n"), ("<Br\n>", "\n"), ("</br>", "\n"), ("</BR >", "\n"),
    ('<br clear="all">', "\n"), ('<br title="a>b">', "\n"), ("<br/x>", "\n"),
    ("<brx>", "<brx>"), ("< br>", "< br>"), ("</ br>", "</ br>"), ('<br a="x', '<br a="x'),
    ('<br a=x>y">', '\ny">'), ("<br <br>", "\n"), ("<<br>>", "<\n>"), ("<br>", "\n"), ("<BR>", "\n"),
    ("<br a='<br>", "<br a='\n"), ("<br" + " " * 252 + ">", "\n"), ("<br" + " " * 253 + ">", "<br" + " " * 253 + ">"),
]
# Before each case: nothing, and text that makes the str one, two or four
# bytes a character.
WIDTHS = ["", "\xe9", "\u20ac", "\U0001f600"]


@pytest.mark.parametrize("prefix", WIDTHS)
@pytest.mark.parametrize("data, expected", CASES)
def test_the_rules_examples(data, expected, prefix):
    assert br2nl.convert(prefix + data, html=True) == prefix + expected
    assert br2nl.convert((prefix + data).encode("utf-8"), html=True) == (prefix + expected).encode("utf-8")
    assert html_reference(prefix + data) == prefix + expected


def test_the_default_mode_is_unchanged():
    assert br2nl.convert("<br/><br><BR><Br>") == "<br/>\n\n<Br>"
    assert br2nl.convert("<br/><br>", html=False) == "<br/>\n"


@pytest.mark.parametrize("wide", ["\u013c", "\u013e", "\u0122", "\u0162", "\U0001003c"])
def test_a_wide_code_unit_is_no_ascii_byte(wide):
    # Each ends in the byte of '<', '>', '"' or 'b' in the machine's order.
    data = f"<{wide}br><br title=\"x{wide}\">y<br a={wide}>"
    assert br2nl.convert(data, html=True) == html_reference(data) == f"<{wide}br>\ny\n"


@pytest.mark.parametrize("data, expected", [("\xe9<br title='\u20ac'>", "\xe9\n"), ("<br t='\u20ac'>", "\n"),
                                            ("\u20ac<br t='\U0001f600'>", "\u20ac\n"), ("<br t='\xe9'>x", "\nx")])
def test_a_tag_that_takes_the_widest_character_narrows_the_str(data, expected):
    for text in [data, data * 2000]:  # on the stack and off it
        converted = br2nl.convert(text, html=True)
        assert converted == html_reference(text)
        assert_canonical(converted)


@given(html_bytes)
def test_bytes_against_the_reference(data):
    expected = html_reference(data)
    assert br2nl.convert(data, html=True) == expected
    buf = bytearray(data)
    assert buf[:br2nl.convert_in_place(buf, html=True)] == expected
    out = bytearray(len(data))
    assert out[:br2nl.convert_into(data, out, html=True)] == expected


@given(html_text)
def test_str_of_every_kind_against_the_reference(text):
    converted = br2nl.convert(text, html=True)
    assert converted == html_reference(text)
    assert_canonical(converted)
    assert br2nl.convert(text.encode("utf-8", "surrogatepass"), html=True) == converted.encode("utf-8", "surrogatepass")


def pieces_of(data, cuts):
    cuts = sorted(min(c, len(data)) for c in cuts)
    return [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]


@given(st.one_of(html_bytes, html_text), st.lists(st.integers(0, 400)))
def test_every_split_of_a_stream_is_the_whole(data, cuts):
    stream = br2nl.Stream(html=True)
    out = [stream.convert(p) for p in pieces_of(data, cuts)]
    out.append(stream.finish())
    joined = "".join(out) if isinstance(data, str) else b"".join(out)
    assert joined == html_reference(data)
    if isinstance(data, str):
        for piece in out:
            assert_canonical(piece)


def test_a_stream_holds_an_undecided_tag_whole():
    stream = br2nl.Stream(html=True)
    assert stream.convert(b'a<br title="x') == b"a" and stream.held == 12
    assert stream.convert(b"y" * 300) == b'<br title="x' + b"y" * 300  # past the bound: no tag
    assert stream.held == 0
    with pytest.raises(TypeError):
        stream.convert("<br>")  # an input of bytes goes on until finish()
    assert stream.finish() == b""
    assert stream.convert("\xe9<br t='\u20ac") == "\xe9" and stream.held == 8
    assert stream.finish() == "<br t='\u20ac"
    assert stream.convert("<br") == ""
    with pytest.raises(TypeError):
        stream.convert(b">")


def test_columns_take_the_mode():
    cells = ["a<br/>b", None, b"<BR >", "\u20ac</br>"]
    expected = ["a\nb", None, b"\n", "\u20ac\n"]
    assert br2nl.convert_column(cells, html=True) == expected
    assert br2nl.convert_column(numpy.array(cells, dtype=object), html=True).tolist() == expected
    assert br2nl.convert_column(pandas.Series(cells), html=True).tolist() == expected
    assert br2nl.convert_cell("<br/>", html=True) == "\n"


@pytest.mark.parametrize("call", [lambda: br2nl.convert("<br>", htm=True), lambda: br2nl.convert("<br>", True),
                                  lambda: br2nl.Stream(True), lambda: br2nl.convert_into(b"", html=True)])
def test_the_mode_is_a_keyword_alone(call):
    with pytest.raises(TypeError):
        call()
