#!/usr/bin/env python3
"""br2nl on the workers of a Dask cluster.

    dask_convert.py [--scheduler ADDRESS] [--blocksize SIZE] [--here] [--html] FILE OUT
        one file, in ranges of SIZE (64MiB) whose ends are moved out of
        any tag, converted side by side, each written into OUT at its
        place by its worker; with --here, sent back and written out in
        order by this process
    dask_convert.py [--scheduler ADDRESS] [--blocksize SIZE] [--html] --parts FILE OUTDIR
        the same ranges, each written by its worker as OUTDIR/part-NNNNN;
        `cat OUTDIR/part-*` is the converted file
    dask_convert.py [--scheduler ADDRESS] [--html] DIR OUTDIR
        each file of DIR into OUTDIR under its own name, one task per file

With --html every conversion is in the HTML mode (`br2nl --html`), and
the ends of the ranges move on to where no tag of that mode can span them.

ADDRESS is that of a running cluster's scheduler (tcp://host:8786);
without it, a cluster that uses every core starts on this machine, with
this python3. The workers convert with the br2nl Python package, which
must be installed where they run; with --filter they run the br2nl
program instead, which must be on their PATH. The workers are asked
first: where one lacks it, the run stops with one line that says so, and
writes nothing. A run that fails later removes the output it was making.
FILE, DIR, OUTDIR and OUT (but with --here) must be at the same paths on
every machine.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

import dask
from dask.utils import parse_bytes
from distributed import Client

TAGS = (b"<br>", b"<BR>")
TAG_LENGTH = 4

# Every tag of the HTML mode begins with one of these candidates and is at
# most HTML_TAG_MAX bytes long, '>' included. No candidate holds another's
# '<', so a search finds them all.
HTML_CANDIDATE = re.compile(rb"</?[bB]")
HTML_TAG_MAX = 256


def convert(block, html=False):
    import br2nl
    return br2nl.convert(block, html=html)


def filter_command(html):
    return ["br2nl", "--html"] if html else ["br2nl"]


def convert_with_filter(block, html=False):
    """For workers where the br2nl package cannot be installed: a br2nl
    process for each block, which costs a process and two pipe copies."""
    return subprocess.run(filter_command(html), input=block, stdout=subprocess.PIPE, check=True).stdout


def ranges_of(src, blocksize):
    """[start, end) of each range of `blocksize` bytes of the file `src`."""
    size = os.path.getsize(src)
    step = parse_bytes(blocksize) if isinstance(blocksize, str) else blocksize
    return [(start, min(start + step, size)) for start in range(0, size, step)] or [(0, 0)]


def tag_reach(data, cut):
    """How many bytes behind `cut` a tag that begins before it reaches."""
    for behind in range(1, TAG_LENGTH):
        if cut >= behind and data[cut - behind:cut - behind + TAG_LENGTH] in TAGS:
            return TAG_LENGTH - behind
    return 0


def read_range(src, start, end):
    """The bytes of `src` from `start` to `end` that convert there as in the
    whole file. Tags cannot overlap, so at most one crosses each end: the
    one at the start belongs to the range before, the one at the end to
    this one. Every other byte converts by itself, so the converted ranges
    joined are the converted file, wherever the ends fall."""
    behind = min(start, TAG_LENGTH - 1)
    with open(src, "rb") as f:
        f.seek(start - behind)
        data = f.read(behind + end - start + TAG_LENGTH - 1)
    last = behind + end - start
    return memoryview(data)[behind + tag_reach(data, behind):last + tag_reach(data, last)]


def html_cut(f, border):
    """The first offset at or after `border` of the open file `f` that no
    tag of the HTML mode can span, or the file's end: the first with no
    candidate beginning in the HTML_TAG_MAX bytes before it (one that
    begins in the last byte or two and runs past it counts). A tag
    spanning such an offset would have begun there. So the whole file's scan
    reaches it between two tokens, and every decision on either side reads
    only bytes on its own side: the two sides converted apart and joined
    are the whole converted. Reads from HTML_TAG_MAX bytes before `border`
    on, as far as candidates keep the cut moving."""
    size = os.fstat(f.fileno()).st_size
    cut = border
    seen = max(0, cut - HTML_TAG_MAX)
    f.seek(seen)
    window = f.read(cut + 2 - seen)  # the file from `seen` to 2 bytes past `cut`
    while cut < size:
        found = HTML_CANDIDATE.search(window, 0, cut + 2 - seen)
        if found is None or seen + found.start() >= cut:
            return cut
        # Past the reach of a tag that begins at the candidate; the bytes
        # before the new cut are searched from the candidate's next byte.
        candidate = seen + found.start()
        cut = candidate + HTML_TAG_MAX + 1
        window = window[candidate + 1 - seen:]
        seen = candidate + 1
        window += f.read(cut + 2 - seen - len(window))
    return size


def read_html_range(src, start, end):
    """The bytes of `src` between the HTML mode's cuts at `start` and at
    `end`. The cut at an offset is the first at or after it, so a range's
    end is where the next range starts, and a range can be empty (where
    candidates kept its cut moving past its end)."""
    with open(src, "rb") as f:
        first = html_cut(f, start)
        last = html_cut(f, end)
        f.seek(first)
        return f.read(last - first)


def convert_range(src, start, end, convert_block=convert, html=False):
    data = read_html_range(src, start, end) if html else read_range(src, start, end)
    return convert_block(data, html=html)


def write_at(dst, offset, data):
    """Writes `data` into the file `dst` from `offset` on, beside the other
    workers writing theirs."""
    fd = os.open(dst, os.O_WRONLY)
    try:
        view = memoryview(data)
        while view:  # a write may take less than all, past 2 GiB
            written = os.pwrite(fd, view, offset)
            view, offset = view[written:], offset + written
    finally:
        os.close(fd)


def convert_file(client, src, dst, blocksize, convert_block=convert, ahead=8, html=False):
    """Each worker converts its ranges and keeps them; this process learns
    only their lengths, adds them up to each range's offset in the output,
    and has the worker that holds the range write it there into `dst`. At
    most `ahead` ranges are converting or waiting for their offset, and as
    many being written."""
    with open(dst, "wb"):
        pass  # created empty here, filled by the workers
    converting = collections.deque()  # (a range converted, its length), in order
    writing = collections.deque()
    offset = 0

    def write_first():
        nonlocal offset
        converted, length = converting.popleft()
        writing.append(client.submit(write_at, dst, offset, converted, pure=False))
        offset += length.result()
        if len(writing) > ahead:
            writing.popleft().result()

    for start, end in ranges_of(src, blocksize):
        converted = client.submit(convert_range, src, start, end, convert_block, html, pure=False)
        converting.append((converted, client.submit(len, converted)))
        if len(converting) >= ahead:
            write_first()
    while converting:
        write_first()
    client.gather(list(writing))


def convert_file_here(client, src, dst, blocksize, convert_block=convert, ahead=8, html=False):
    """Writes every converted range here, in order: at most `ahead` ranges
    are in the cluster at a time, converted or waiting to be."""
    waiting = collections.deque()
    with open(dst, "wb") as out:
        for start, end in ranges_of(src, blocksize):
            waiting.append(client.submit(convert_range, src, start, end, convert_block, html, pure=False))
            if len(waiting) >= ahead:
                out.write(waiting.popleft().result())
        for converted in waiting:
            out.write(converted.result())


def write_part(src, start, end, path, convert_block=convert, html=False):
    with open(path, "wb") as out:
        return out.write(convert_range(src, start, end, convert_block, html))


def convert_to_parts(client, src, dst_dir, blocksize, convert_block=convert, html=False):
    """Each worker converts its ranges and writes each as a part of
    `dst_dir`, numbered in the order of the file; this process only waits.
    Returns the parts' paths, in order."""
    os.makedirs(dst_dir, exist_ok=True)
    if os.listdir(dst_dir):
        raise FileExistsError(f"{dst_dir} is not empty: its files would mix with the parts")
    ranges = ranges_of(src, blocksize)
    width = max(5, len(str(len(ranges) - 1)))
    parts = [os.path.join(dst_dir, f"part-{i:0{width}d}") for i in range(len(ranges))]
    client.gather([client.submit(write_part, src, start, end, part, convert_block, html, pure=False)
                   for (start, end), part in zip(ranges, parts)])
    return parts


def convert_one(src, dst, html=False):
    import br2nl
    br2nl.convert_file(src, dst, html=html)


def convert_one_with_filter(src, dst, html=False):
    with open(src, "rb") as stdin, open(dst, "wb") as stdout:
        subprocess.run(filter_command(html), stdin=stdin, stdout=stdout, check=True)


def convert_dir(client, src, dst, convert_one=convert_one, html=False):
    """One task per file; the workers read and write the files themselves."""
    os.makedirs(dst, exist_ok=True)
    names = [e.name for e in os.scandir(src) if e.is_file()]
    client.gather(client.map(convert_one, [os.path.join(src, n) for n in names],
                             [os.path.join(dst, n) for n in names], html=html))


def what_worker_lacks(with_filter):
    """Run on each worker: what it lacks to convert, or None."""
    if with_filter:
        return None if shutil.which("br2nl") else "finds no br2nl program on its PATH"
    try:
        import br2nl  # noqa: F401
    except ImportError as error:
        return f"cannot import br2nl with {sys.executable} ({error})"
    return None


def check_workers(client, with_filter):
    """Stops the run with one line unless every worker can convert. Left to
    the tasks, a worker that lacks the package fails every task it is
    given, each with a traceback, after the output has been created."""
    client.wait_for_workers(1)
    lacks = client.run(what_worker_lacks, with_filter)
    lacking = {worker: why for worker, why in lacks.items() if why}
    if lacking:
        worker, why = next(iter(lacking.items()))
        remedy = ("put br2nl on their PATH" if with_filter else
                  "install the br2nl package where they run (docs/scaling.md), or give --filter")
        sys.exit(f"dask_convert.py: {len(lacking)} of {len(lacks)} workers cannot convert; "
                 f"{worker} {why}: {remedy}")


def remove_output(dst, before):
    """Removes what a failed run wrote at `dst`. `before` is what the
    directory `dst` held before the run; None where `dst` was a file or
    nothing, which the run made or emptied and goes whole."""
    if before is not None:
        for name in set(os.listdir(dst)) - before:
            os.remove(os.path.join(dst, name))
    elif os.path.isdir(dst):
        shutil.rmtree(dst)
    elif os.path.exists(dst):
        os.remove(dst)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", metavar="ADDRESS")
    parser.add_argument("--blocksize", default="64MiB")
    parser.add_argument("--parts", action="store_true", help="write OUTDIR/part-NNNNN on the workers")
    parser.add_argument("--here", action="store_true",
                        help="write the one OUT file in this process (for an OUT the workers cannot reach)")
    parser.add_argument("--filter", action="store_true", help="run the br2nl program on the workers")
    parser.add_argument("--html", action="store_true", help="convert in the HTML mode (br2nl --html)")
    parser.add_argument("src")
    parser.add_argument("dst")
    args = parser.parse_args()
    block_convert = convert_with_filter if args.filter else convert
    with Client(args.scheduler) as client:
        check_workers(client, args.filter)
        before = set(os.listdir(args.dst)) if os.path.isdir(args.dst) else None
        try:
            if os.path.isdir(args.src):
                convert_dir(client, args.src, args.dst, convert_one_with_filter if args.filter else convert_one,
                            html=args.html)
            elif args.parts:
                convert_to_parts(client, args.src, args.dst, args.blocksize, block_convert, html=args.html)
            elif args.here:
                convert_file_here(client, args.src, args.dst, args.blocksize, block_convert, html=args.html)
            else:
                convert_file(client, args.src, args.dst, args.blocksize, block_convert, html=args.html)
        except Exception as error:
            remove_output(args.dst, before)
            sys.exit(f"dask_convert.py: {args.dst} not written: {error}")


if __name__ == "__main__":
    main()
