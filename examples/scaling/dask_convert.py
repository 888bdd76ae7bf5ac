#!/usr/bin/python3
"""br2nl on the workers of a Dask cluster.

    dask_convert.py [--scheduler ADDRESS] [--blocksize SIZE] FILE OUT
        one file, in blocks of SIZE (64MiB) that end behind a newline,
        converted side by side and written out in order
    dask_convert.py [--scheduler ADDRESS] DIR OUTDIR
        each file of DIR into OUTDIR under its own name, one task per file

ADDRESS is that of a running cluster's scheduler (tcp://host:8786);
without it, a cluster that uses every core starts on this machine. br2nl
must be on the PATH of every worker, and FILE, DIR and OUTDIR at the same
paths on every machine.
"""

import argparse
import collections
import os
import subprocess

import dask
from dask.bytes import read_bytes
from distributed import Client


def convert(block):
    return subprocess.run(["br2nl"], input=block, stdout=subprocess.PIPE, check=True).stdout


def convert_file(client, src, dst, blocksize, ahead=8):
    """Each block starts behind a newline and ends with one (or with the
    file), so no tag is cut in two. At most `ahead` blocks are in the
    cluster at a time, converted or waiting to be. No sample: it
    would be read up to the first newline, 10 KiB at a time into an ever
    longer copy, in a time that grows with the square of the first line's
    length."""
    _, [blocks] = read_bytes(src, delimiter=b"\n", blocksize=blocksize, sample=False)
    waiting = collections.deque()
    with open(dst, "wb") as out:
        for block in blocks:
            waiting.append(client.compute(dask.delayed(convert)(block)))
            if len(waiting) >= ahead:
                out.write(waiting.popleft().result())
        for converted in waiting:
            out.write(converted.result())


def convert_one(src, dst):
    with open(src, "rb") as stdin, open(dst, "wb") as stdout:
        subprocess.run(["br2nl"], stdin=stdin, stdout=stdout, check=True)


def convert_dir(client, src, dst):
    """One task per file; the workers read and write the files themselves."""
    os.makedirs(dst, exist_ok=True)
    names = [e.name for e in os.scandir(src) if e.is_file()]
    client.gather(client.map(convert_one, [os.path.join(src, n) for n in names],
                             [os.path.join(dst, n) for n in names]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", metavar="ADDRESS")
    parser.add_argument("--blocksize", default="64MiB")
    parser.add_argument("src")
    parser.add_argument("dst")
    args = parser.parse_args()
    with Client(args.scheduler) as client:
        if os.path.isdir(args.src):
            convert_dir(client, args.src, args.dst)
        else:
            convert_file(client, args.src, args.dst, args.blocksize)


if __name__ == "__main__":
    main()
