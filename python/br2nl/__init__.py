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
convert_column()    a list, a NumPy object array or a pandas Series in one call
Stream              input that arrives in pieces
convert_file()      one binary file (or path) into another, in blocks
open()              a binary file (or path) read converted
"""

import io
import os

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

    A pandas Series gives a Series with the same index and name; a NumPy
    array gives an object array of the same shape; any other iterable of
    str or bytes-like items gives a list. Missing values (None, NaN,
    pandas.NA, pandas.NaT) stay as they are, and an item with no tag comes
    back as the same object.
    """
    library = type(column).__module__.partition(".")[0]
    if library == "pandas":
        return type(column)(_convert_cells(column.to_numpy(dtype=object)), index=column.index,
                            name=column.name, copy=False)
    if library == "numpy":
        return _convert_cells(column)
    return convert_all(column)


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
    object is read from and written at its position and left open."""
    src_file, close_src = _opened(src, "rb")
    try:
        dst_file, close_dst = _opened(dst, "wb")
        try:
            return _copy_converted(src_file, dst_file, block_size)
        finally:
            if close_dst:
                dst_file.close()
    finally:
        if close_src:
            src_file.close()


def _copy_converted(src, dst, block_size):
    stream = Stream()
    written = 0
    while block := src.read(block_size):
        written += dst.write(stream.convert(block))
    return written + dst.write(stream.finish())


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


def open(file, block_size=BLOCK_SIZE):
    """Open a binary file (a path or a binary file object) for reading, its
    bytes converted as they are read: `for line in br2nl.open(path)`, or
    shutil.copyfileobj(br2nl.open(path), out). Returns an io.BufferedReader;
    closing it closes a file that it opened itself from a path."""
    raw, opened_here = _opened(file, "rb")
    return io.BufferedReader(ConvertingReader(raw, block_size, close_raw=opened_here), block_size)
