"""Replace each "<br>" and each "<BR>" by one newline, at the speed of copying.

Everything else is copied untouched: "<Br>", "<br/>", "<br >", NUL bytes,
non-ASCII text. With html=True, every call converts instead each line-break
tag as an HTML parser reads it: "<br/>", "<BR />", "</br>", "<Br>",
"<br clear=\"all\">", a tag of at most 256 characters. The conversion is the
br2nl library's, compiled into this package; it keeps no global state, so
threads convert at once, and a large input converts with the GIL released.

    >>> import br2nl
    >>> br2nl.convert(b"one<br>two<BR>three <Br>")
    b'one\\ntwo\\nthree <Br>'
    >>> br2nl.convert("café<br>")
    'café\\n'
    >>> br2nl.convert("one<br/>two<Br class='x'>three<brx>", html=True)
    'one\\ntwo\\nthree<brx>'

convert()           str -> str, bytes-like -> bytes
convert_in_place()  a writable buffer, returning its new length
convert_into()      bytes into a buffer of the caller's, with no allocation
convert_column()    a list, a NumPy object array, a pandas Series or Index in one call
Stream              input that arrives in pieces, of bytes or of str
convert_file()      one file (or path) into another, in blocks, binary or text
open()              a file (or path) read converted, binary or text
"""

import errno
import io
import os
import re
import shutil
import stat

from ._br2nl import (LIBRARY_VERSION, Stream, _convert_html_cell, convert, convert_all, convert_cell, convert_in_place,
                     convert_into)

__all__ = ["convert", "convert_in_place", "convert_into", "convert_all", "convert_cell", "convert_column",
           "Stream", "convert_file", "open", "ConvertingReader", "ConvertingTextReader"]
__version__ = LIBRARY_VERSION

_builtin_open = open

# Big enough that a block's Python calls cost nothing next to its bytes,
# small enough to stay in the processor's cache.
BLOCK_SIZE = 1 << 20


def convert_column(column, *, html=False):
    """Convert every item of a column in one call, as convert() would each.

    A pandas Series gives a Series with the same index and name, and an
    Index an Index with the same name: of the "string" dtype when the
    column has it, else of objects. A NumPy array gives an object array of
    the same shape; any other iterable of str or bytes-like items gives a
    list. Missing values (None, NaN and NaT of Python, NumPy or pandas,
    pandas.NA) stay as they are, and an item with no tag comes back as the
    same object. One str or bytes is no column (TypeError: convert() takes
    it), and nor is a DataFrame: pass each of its text columns. With
    html=True, each item converts as convert(item, html=True) does.
    """
    if isinstance(column, (str, bytes)):
        raise TypeError(f"convert_column() takes a column of items, not one {type(column).__name__}: "
                        "convert() converts one")
    library = type(column).__module__.partition(".")[0]
    if library == "pandas":
        return _converted_pandas(column, html)
    if library == "numpy":
        return _convert_cells(column, html)
    return convert_all(column, html=html)


def _converted_pandas(column, html):
    import pandas
    if isinstance(column, pandas.DataFrame):
        raise TypeError("convert_column() converts one column, not a DataFrame: "
                        "pass frame[name] for each column of text")
    # Any other dtype would be inferred again from the cells, or hold them
    # as something else (a category, say): objects keep them as they are.
    dtype = column.dtype if isinstance(column.dtype, pandas.StringDtype) else object
    cells = _convert_cells(column.to_numpy(dtype=object), html)
    if isinstance(column, pandas.Index):
        return pandas.Index(cells, dtype=dtype, name=column.name)
    return type(column)(cells, index=column.index, name=column.name, dtype=dtype, copy=False)


def _convert_cells(array, html):
    """A NumPy ufunc writes each converted cell straight into the new
    object array: no list between, which would cost as much as the cells'
    conversion."""
    import numpy
    return numpy.frompyfunc(_convert_html_cell if html else convert_cell, 1, 1)(array)


def _is_path(file):
    return isinstance(file, (str, bytes, os.PathLike))


def _opened(file, mode):
    """`file` itself when it is a file object, else the file at that path
    opened in `mode`; and what ends its use: close() for a file opened
    here, nothing for the caller's."""
    if _is_path(file):
        opened = _builtin_open(file, mode)
        return opened, opened.close
    return file, lambda: None


def _opened_as_text(file, mode, text_arguments):
    """As _opened(), for `file` read or written (`mode` "r" or "w") as text
    with the text arguments of io.open(): a path opened so, a text file
    object as it is, and a binary one through an io.TextIOWrapper made here,
    which its end flushes and detaches, leaving the file open."""
    if _is_path(file):
        opened = _builtin_open(file, mode, **text_arguments)
        return opened, opened.close
    if isinstance(file, io.TextIOBase):
        if (text_arguments["encoding"], text_arguments["errors"]) != (None, None):
            raise ValueError("a text file object has an encoding and errors of its own: pass neither")
        return file, lambda: None
    wrapper = io.TextIOWrapper(file, **text_arguments, write_through=True)
    return wrapper, wrapper.detach


def _text_arguments(text, encoding, errors, newline, call):
    """io.open()'s text arguments, which only a text file takes."""
    if not text and (encoding, errors, newline) != (None, None, None):
        raise ValueError(f"{call} of binary files takes no encoding, errors or newline")
    return dict(encoding=encoding, errors=errors, newline=newline)


def convert_file(src, dst, block_size=BLOCK_SIZE, *, html=False, encoding=None, errors=None, newline=None):
    """Convert the file `src` into `dst` and return the number of bytes, or
    of characters for text, written. Each is a path or a file object; the
    memory used is one block of `block_size` bytes or characters, whatever
    the file's size. A file object is read from and written at its
    position and left open. With html=True, the conversion is
    convert(..., html=True)'s.

    The files are binary, unless `encoding`, `errors` or `newline` is given
    or either file object is a text file: then both are text, a path opened
    and a binary file object read or written with those arguments as
    io.open() would, and `dst` holds what writing convert() of all that
    `src` reads as text writes.

    When `dst` is the regular file that `src` is (the same path, another
    link to it, or file objects on it), shutil.SameFileError is raised and
    the file is left untouched: writing it would empty it before it is
    read, as shutil.copyfile() refuses to."""
    text = (encoding, errors, newline) != (None, None, None) or any(
        isinstance(f, io.TextIOBase) for f in (src, dst))
    text_arguments = _text_arguments(text, encoding, errors, newline, "convert_file()")
    src_file, end_src = _opened_as_text(src, "r", text_arguments) if text else _opened(src, "rb")
    try:
        dst_file, end_dst = _opened_for_writing(dst, text, text_arguments)
        try:
            dst_stat = _regular_file_stat(dst_file)
            if dst_stat and (src_stat := _regular_file_stat(src_file)) and os.path.samestat(src_stat, dst_stat):
                raise shutil.SameFileError(f"{src!r} and {dst!r} are the same file")
            if _is_path(dst) and dst_stat:
                dst_file.truncate(0)
            return _copy_converted(src_file, dst_file, block_size, html, "" if text else b"")
        finally:
            end_dst()
    finally:
        end_src()


def _opened_for_writing(file, text, text_arguments):
    """As _opened(file, "wb") or _opened_as_text(file, "w", ...), except
    that a file opened here is not yet emptied: it may be the file to be
    read."""
    if _is_path(file):
        descriptor = os.open(file, os.O_WRONLY | os.O_CREAT, 0o666)
        opened = _builtin_open(descriptor, "w", **text_arguments) if text else _builtin_open(descriptor, "wb")
        return opened, opened.close
    return _opened_as_text(file, "w", text_arguments) if text else (file, lambda: None)


def _regular_file_stat(file):
    """The status of the regular file that the file object `file` is open
    on, or None: for another kind of file, or an object with no file
    descriptor (BytesIO, say)."""
    try:
        descriptor = file.fileno()
    except (AttributeError, io.UnsupportedOperation):
        return None
    status = os.fstat(descriptor)
    return status if stat.S_ISREG(status.st_mode) else None


def _copy_converted(src, dst, block_size, html, empty):
    """Copies `src` converted into `dst`; `empty` is the empty text of
    their kind, which finish() gives as b"" when `src` was empty, and which
    a text file may write something for (a byte order mark)."""
    stream = Stream(html=html)
    written = 0
    while block := src.read(block_size):
        written += _write_all(dst, stream.convert(block))
    return written + _write_all(dst, stream.finish() or empty)


def _write_all(dst, data):
    """Write all of `data` into `dst`, whose write() may take only a part
    of it, as a raw file's does (a pipe, a socket), and return its length.
    A write that takes nothing (None from a non-blocking file) raises
    BlockingIOError, rather than lose the rest or wait for ever. A text
    file takes all of a str."""
    if isinstance(data, str):
        return dst.write(data)
    rest = memoryview(data)
    while rest:
        taken = dst.write(rest)
        if not taken:
            raise BlockingIOError(errno.EAGAIN, "the output takes no more bytes now", len(data) - len(rest))
        rest = rest[taken:]
    return len(data)


class ConvertingReader(io.RawIOBase):
    """A raw binary reader whose bytes are those of the binary file object
    `raw`, converted as they are read. open() buffers it, which gives it
    readline() and iteration by lines. Closing it closes `raw` when
    `close_raw` is true."""

    def __init__(self, raw, block_size=BLOCK_SIZE, close_raw=False, *, html=False):
        super().__init__()
        self._raw = raw
        self._block_size = block_size
        self._close_raw = close_raw
        self._stream = Stream(html=html)
        self._pending = memoryview(b"")
        self._ended = False

    def readable(self):
        return True

    def readinto(self, buffer):
        """Fill `buffer` with the next converted bytes; return their number,
        0 at the end of the file, None when a non-blocking `raw` has none."""
        while not self._pending:
            if self._ended:
                return 0
            block = self._raw.read(max(len(buffer), self._block_size))
            if block is None:
                return None  # a non-blocking file has nothing yet
            if block:
                self._pending = memoryview(self._stream.convert(block))
            else:
                self._ended = True
                self._pending = memoryview(self._stream.finish())
        n = min(len(buffer), len(self._pending))
        buffer[:n] = self._pending[:n]
        self._pending = self._pending[n:]
        return n

    def close(self):
        if not self.closed and self._close_raw:
            self._raw.close()
        super().close()


class ConvertingTextReader(io.TextIOBase):
    """A text reader whose characters are those of the text file object
    `text`, converted as they are read, after `text` has decoded them and
    translated their line ends: what it reads is convert() of what `text`
    reads. Its lines end as `newline` says, as in io.open(). Closing it
    closes `text` when `close_text` is true."""

    def __init__(self, text, block_size=BLOCK_SIZE, close_text=False, *, html=False, newline=None):
        super().__init__()
        self._text = text
        self._block_size = block_size
        self._end_text = text.close if close_text else lambda: None
        self._stream = Stream(html=html)
        self._line_end = _LINE_ENDS.get(newline) or re.compile(re.escape(newline))
        # The converted text not read yet is self._pending[self._at:].
        self._pending = ""
        self._at = 0
        self._ended = False

    def readable(self):
        return True

    @property
    def encoding(self):
        return self._text.encoding

    @property
    def errors(self):
        return self._text.errors

    def _fill(self):
        """Convert the next block behind the text not read yet; False when
        the file had ended already."""
        if self._ended:
            return False
        block = self._text.read(self._block_size)
        converted = self._stream.convert(block) if block else self._stream.finish() or ""
        self._ended = not block
        self._pending = self._pending[self._at:] + converted
        self._at = 0
        return True

    def _take(self, end):
        taken = self._pending[self._at:end]
        self._at = end
        return taken

    def read(self, size=-1):
        self._checkClosed()
        size = -1 if size is None else size
        while (size < 0 or len(self._pending) - self._at < size) and self._fill():
            pass
        return self._take(len(self._pending) if size < 0 else min(self._at + size, len(self._pending)))

    def readline(self, size=-1):
        self._checkClosed()
        size = -1 if size is None else size
        searched = self._at
        while not (found := self._line_end.search(self._pending, searched)) or (
                found.group() == "\r" and found.end() == len(self._pending) and not self._ended):
            # A "\r" at the end of what there is may be the start of "\r\n".
            if 0 <= size <= len(self._pending) - self._at:
                break
            unread = len(self._pending) - self._at
            if not self._fill():
                break
            searched = max(0, unread - 1)  # a line end of two may be cut
        end = found.end() if found else len(self._pending)
        return self._take(end if size < 0 else min(end, self._at + size))

    def close(self):
        if not self.closed:
            self._end_text()
        super().close()


# How lines end in what an io.TextIOWrapper reads with each `newline`:
# "\n" alone when it translates them (None), any of the three when it
# leaves them as they are ("").
_LINE_ENDS = {None: re.compile("\n"), "": re.compile("\r\n|\r|\n")}


def open(file, mode="rb", block_size=BLOCK_SIZE, *, html=False, encoding=None, errors=None, newline=None):
    """Open a file (a path or a file object) for reading, converted as it is
    read: `for line in br2nl.open(path, "rb")`, or
    shutil.copyfileobj(br2nl.open(path), out).

    In mode "rb" (or "br") the file is binary, and an io.BufferedReader of
    its converted bytes is returned. In mode "r" or "rt" (or "tr") it is
    text: a path is opened as io.open(file, mode, encoding=encoding,
    errors=errors, newline=newline) opens it, a binary file object is read
    through an io.TextIOWrapper with those arguments, and a text file object
    as it is; the reader returned, a ConvertingTextReader, reads convert()
    of its characters, so `for line in br2nl.open(path, "rt",
    encoding="utf-8")` works. With html=True, the conversion is
    convert(..., html=True)'s.

    Closing the reader closes a file that it opened itself from a path, and
    leaves a file object open. Any other mode raises ValueError, and so do
    encoding, errors and newline in binary mode."""
    if not isinstance(mode, str) or sorted(mode) not in (["b", "r"], ["r"], ["r", "t"]):
        raise ValueError(f"br2nl.open() reads files, in mode 'rb', 'r' or 'rt', not {mode!r}")
    text = "b" not in mode
    text_arguments = _text_arguments(text, encoding, errors, newline, "br2nl.open()")
    if not text:
        raw, _ = _opened(file, "rb")
        reader = ConvertingReader(raw, block_size, close_raw=_is_path(file), html=html)
        return io.BufferedReader(reader, block_size)
    text_file, end_text = _opened_as_text(file, "r", text_arguments)
    reader = ConvertingTextReader(text_file, block_size, html=html, newline=newline)
    reader._end_text = end_text
    return reader
