"""convert_column(): a list, a NumPy array and a pandas Series in one call."""

import os
import subprocess
import sys

import numpy
import pandas
import pytest

import br2nl
from conftest import reference

CELLS = ["a<br>b", "no tag", b"x<BR>y", "\u20ac<br>", bytearray(b"<br>"), "", "<Br>"]


def test_list_of_str_and_bytes():
    converted = br2nl.convert_column(CELLS)
    assert converted == [reference(c) for c in CELLS]
    assert converted[1] is CELLS[1] and converted[6] is CELLS[6]
    assert br2nl.convert_column(iter(["<br>"])) == ["\n"]


def test_numpy_and_pandas_keep_their_shape():
    grid = numpy.array([["a<br>", "b"], ["c", "<BR>d"]], dtype=object)
    converted = br2nl.convert_column(grid)
    assert converted.shape == (2, 2) and converted.dtype == object
    assert converted.tolist() == [["a\n", "b"], ["c", "\nd"]]
    series = pandas.Series(["a<br>b", None, float("nan"), "plain"], index=[3, 1, 4, 1], name="body")
    result = br2nl.convert_column(series)
    assert isinstance(result, pandas.Series)
    assert list(result.index) == [3, 1, 4, 1] and result.name == "body"
    assert result[3] == "a\nb" and result.iloc[1] is None and numpy.isnan(result.iloc[2])
    assert result.iloc[3] is series.iloc[3]


# Every kind of missing value a column of text holds: pandas has NaN in
# object columns, pandas.NA in string and nullable ones, and NumPy's
# scalars come in from arrays of other types.
MISSING = [None, float("nan"), numpy.float64("nan"), numpy.float32("nan"), numpy.float16("nan"),
           numpy.datetime64("NaT"), numpy.timedelta64("NaT"), pandas.NA, pandas.NaT]


@pytest.mark.parametrize("missing", MISSING, ids=repr)
def test_missing_values_pass_through(missing):
    cells = ["a<br>", missing, b"<BR>"]
    columns = [cells, numpy.array(cells, dtype=object), pandas.Series(cells, dtype=object)]
    for column in columns:
        converted = list(br2nl.convert_column(column))
        assert converted[0] == "a\n" and converted[1] is missing and converted[2] == b"\n"
    assert br2nl.convert_cell(missing) is missing


def test_a_string_column_keeps_pandas_na_and_its_dtype():
    series = pandas.Series(["a<br>b", None, "c"], dtype="string")
    converted = br2nl.convert_column(series)
    assert converted.tolist() == ["a\nb", pandas.NA, "c"]
    assert converted.iloc[1] is pandas.NA
    assert converted.dtype == series.dtype


@pytest.mark.parametrize("dtype", [object, "string"])
def test_an_index_gives_an_index(dtype):
    index = pandas.Index(["a<br>b", "c", None], dtype=dtype, name="key")
    converted = br2nl.convert_column(index)
    assert isinstance(converted, pandas.Index) and converted.name == "key" and converted.dtype == index.dtype
    assert converted[:2].tolist() == ["a\nb", "c"] and pandas.isna(converted[2])


def test_a_data_frame_is_refused_with_what_to_pass():
    frame = pandas.DataFrame({"body": ["a<br>b"], "n": [1]})
    with pytest.raises(TypeError, match=r"frame\[name\]"):
        br2nl.convert_column(frame)


@pytest.mark.parametrize("text", ["a<br>b", b"a<br>b"])
def test_one_str_or_bytes_is_no_column(text):
    with pytest.raises(TypeError, match="convert"):
        br2nl.convert_column(text)


def test_a_wrong_cell_is_a_type_error():
    for wrong in [3, numpy.bool_(False), numpy.int64(0), numpy.float32(1.0)]:
        with pytest.raises(TypeError):
            br2nl.convert_column(["ok", wrong])
    with pytest.raises(TypeError):
        br2nl.convert_column(5)


def test_the_example_cleans_a_data_frame():
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "clean_column.py")
    printed = subprocess.run([sys.executable, example], check=True, capture_output=True, text=True).stdout
    assert printed == "1 'one\\ntwo'\n2 'plain text'\n3 None\n4 'caf\u00e9\\nau lait'\n"
