"""Replace each "<br>" and each "<BR>" by one newline, at the speed of copying.

Everything else is copied untouched: "<Br>", "<br/>", "<br >", NUL bytes,
non-ASCII text. The conversion is the br2nl library's, compiled into this
package; it keeps no global state, so threads convert at once, and a large
input converts with the GIL released.

    >>> import br2nl
    >>> br2nl.convert(b"one<br>two<BR>three <Br>")
    b'one\\ntwo\\nthree <Br>'
    >>> br2nl.convert("café<br>")
    'café\\n'

convert()           str -> str, bytes-like -> bytes
convert_in_place()  a writable buffer, returning its new length
convert_into()      bytes into a buffer of the caller's, with no allocation
convert_column()    a list, a NumPy object array, a pandas Series or Index in one call
Stream              input that arrives in pieces
convert_file()      one binary file (or path) into another, in blocks
open()              a binary file (or path) read converted
"""

import errno
import io
import os
import shutil
import stat

from ._br2nl import LIBRARY_VERSION, Stream, convert, convert_all, convert_cell, convert_in_place, convert_into

__all__ = ["convert", "convert_in_place", "convert_into", "convert_all", "convert_cell", "convert_column",
           "Stream", "convert_file", "open", "ConvertingReader"]
__version__ = LIBRARY_VERSION

_builtin_open = open

# Big enough that a block's Python calls cost nothing next to its bytes,
# small enough to stay in the processor's cache.
BLOCK_SIZE = 1 << 20


def convert_column(column):
    """Convert every item of a column in one call, as convert() would each.

    A pandas Series gives a Series with the same index and name, and an
    Index an Index with the same name: of the "string" dtype when the
    column has it, else of objects. A NumPy array gives an object array of
    the same shape; any other iterable of str or bytes-like items gives a
    list. Missing values (None, NaN and NaT of Python, NumPy or pandas,
    pandas.NA) stay as they are, and an item with no tag comes back as the
    same object. One str or bytes is no column (TypeError: convert() takes
    it), and nor is a DataFrame: pass each of its text columns.
    """
    if isinstance(column, (str, bytes)):
        raise TypeError(f"convert_column() takes a column of items, not one {type(column).__name__}: "
                        "convert() converts one")
    library = type(column).__module__.partition(".")[0]
    if library == "pandas":
        return _converted_pandas(column)
    if library == "numpy":
        return _convert_cells(column)
    return convert_all(column)


def _converted_pandas(column):
    import pandas
    if isinstance(column, pandas.DataFrame):
        raise TypeError("convert_column() converts one column, not a DataFrame: "
                        "pass frame[name] for each column of text")
    # Any other dtype would be inferred again from the cells, or hold them
    # as something else (a category, say): objects keep them as they are.
    dtype = column.dtype if isinstance(column.dtype, pandas.StringDtype) else object
    cells = _convert_cells(column.to_numpy(dtype=object))
    if isinstance(column, pandas.Index):
        return pandas.Index(cells, dtype=dtype, name=column.name)
    return type(column)(cells, index=column.index, name=column.name, dtype=dtype, copy=False)


def _convert_cells(array):
    """A NumPy ufunc writes each converted cell straight into the new
    object array: no list between, which would cost as much as the cells'
    conversion."""
    import numpy
    return numpy.frompyfunc(convert_cell, 1, 1)(array)


def _opened(file, mode):
    """`file` itself when it is a file object, else the file at that path
    opened in `mode`; and whether it was opened here."""
    if isinstance(file, (str, bytes, os.PathLike)):
        return _builtin_open(file, mode), True
    return file, False


def convert_file(src, dst, block_size=BLOCK_SIZE):
    """Convert the binary file `src` into `dst` and return the number of
    bytes written. Each is a path or a binary file object; the memory used
    is one block of `block_size` bytes, whatever the file's size. A file
    object is read from and written at its position and left open.

    When `dst` is the regular file that `src` is (the same path, another
    link to it, or file objects on it), shutil.SameFileError is raised and
    the file is left untouched: writing it would empty it before it is
    read, as shutil.copyfile() refuses to."""
    src_file, close_src = _opened(src, "rb")
    try:
        dst_file, close_dst = _opened_for_writing(dst)
        try:
            dst_stat = _regular_file_stat(dst_file)
            if dst_stat and (src_stat := _regular_file_stat(src_file)) and os.path.samestat(src_stat, dst_stat):
                raise shutil.SameFileError(f"{src!r} and {dst!r} are the same file")
            if close_dst and dst_stat:
                dst_file.truncate(0)
            return _copy_converted(src_file, dst_file, block_size)
        finally:
            if close_dst:
                dst_file.close()
    finally:
        if close_src:
            src_file.close()


def _opened_for_writing(file):
    """As _opened(file, "wb"), except that a file opened here is not yet
    emptied: it may be the file to be read."""
    if isinstance(file, (str, bytes, os.PathLike)):
        return _builtin_open(os.open(file, os.O_WRONLY | os.O_CREAT, 0o666), "wb"), True
    return file, False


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


def _copy_converted(src, dst, block_size):
    stream = Stream()
    written = 0
    while block := src.read(block_size):
        written += _write_all(dst, stream.convert(block))
    return written + _write_all(dst, stream.finish())


def _write_all(dst, data):
    """Write all of `data` into `dst`, whose write() may take only a part
    of it, as a raw file's does (a pipe, a socket), and return its length.
    A write that takes nothing (None from a non-blocking file) raises
    BlockingIOError, rather than lose the rest or wait for ever."""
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

    def __init__(self, raw, block_size=BLOCK_SIZE, close_raw=False):
        super().__init__()
        self._raw = raw
        self._block_size = block_size
        self._close_raw = close_raw
        self._stream = Stream()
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


def open(file, mode="rb", block_size=BLOCK_SIZE):
    """Open a binary file (a path or a binary file object) for reading, its
    bytes converted as they are read: `for line in br2nl.open(path, "rb")`,
    or shutil.copyfileobj(br2nl.open(path), out). Returns an
    io.BufferedReader; closing it closes a file that it opened itself from
    a path. The mode is "rb" (or "br"): any other raises ValueError."""
    if not isinstance(mode, str) or sorted(mode) != ["b", "r"]:
        raise ValueError(f"br2nl.open() reads binary files, in mode 'rb', not {mode!r}")
    raw, opened_here = _opened(file, "rb")
    return io.BufferedReader(ConvertingReader(raw, block_size, close_raw=opened_here), block_size)
