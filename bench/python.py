#!/usr/bin/python3
"""Times the br2nl Python package against what Python has without it.

    bench/python.py [--build-dir build] [--runs 7] [--size BYTES] [--seed N]
                    [--corpus NAME] [--only SECTION] [--block 16MiB]

Sections (all by default; --only repeats):

- real:    the real-html corpus (the machine's own .html files) first: as
           bytes, convert() against the bytes.replace chain and against
           br2nl_convert() from C, and convert(html=True) against
           br2nl_html_convert() from C and re.sub(rb"<br\s*/?>", flags=re.I);
           as str of each kind (ASCII, Latin-1, two and four bytes a
           character), convert() against the str.replace chain and
           convert(html=True) against re.sub, with the GB/s of the str's
           storage; and as a pandas column of a million of its lines,
           convert_column() against Series.str.replace for both spellings,
           and with html=True against Series.str.replace(r"<br\s*/?>",
           regex=True, case=False);
- bytes:   convert() of each corpus (new bytes each time), and
           convert_into() a bytearray that is reused, against the
           bytes.replace chain and against br2nl_convert() called from C
           into a buffer that is reused (through ctypes, on the same
           compiled code);
- short:   a 64-byte bytes, against one bytes.replace and the chain;
- str:     1 MiB of ASCII text with tags, against the str.replace chain;
- threads: four threads over four quarters of the tags corpus, against one
           thread over the whole, beside a copy of the same bytes in one
           thread and in four;
- pandas:  convert_column() of a Series of a million cells of 20 to 500
           characters, with tags and without, against Series.str.replace
           with regex=False for both spellings;
- dask:    the recipes of examples/scaling/dask_convert.py on the corpora
           with a running cluster of two worker processes (parts written
           by the workers, one file written by the workers, one file
           written here), against one br2nl process over the file; the
           joined parts and the files are checked byte for byte against
           that process's output.

Each case of a section runs once to check its result, then the cases run
in turn, `--runs` rounds, the order rotating each round; the tables show
medians. The package must be importable (installed, or PYTHONPATH naming
the build's python directory, build/python/python with the python preset);
the dask section needs the filter in the build directory and Dask. Run
with /usr/bin/python3, which has NumPy, pandas and Dask.
"""

import argparse
import concurrent.futures
import ctypes
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

import br2nl
import br2nl._br2nl

import make_corpus
import run

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "scaling")


def medians(cases, runs, prepare=lambda: None):
    """Median seconds of each case (name -> callable), the cases taking turns
    in an order that rotates each round. `prepare` runs before each case,
    outside the timing."""
    names = list(cases)
    times = {name: [] for name in names}
    for r in range(runs):
        for name in names[r % len(names):] + names[:r % len(names)]:
            prepare()
            start = time.perf_counter()
            cases[name]()
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(t) for name, t in times.items()}


def per_call(cases, runs, number):
    """Median seconds per call of cheap calls, timed `number` at a time."""
    return {name: statistics.median(t) / number
            for name, t in zip(cases, zip(*([timeit.timeit(f, number=number) for f in cases.values()]
                                            for _ in range(runs))))}


def ms(seconds):
    milliseconds = seconds * 1e3
    return f"{milliseconds:.1f} ms" if milliseconds >= 10 else f"{milliseconds:.2f} ms"


def chain(data):
    if isinstance(data, str):
        return data.replace("<br>", "\n").replace("<BR>", "\n")
    return data.replace(b"<br>", b"\n").replace(b"<BR>", b"\n")


def c_convert(name="br2nl_convert"):
    """A conversion call of the package's own compiled code, called from C."""
    function = getattr(ctypes.CDLL(br2nl._br2nl.__file__), name)
    function.restype = ctypes.c_size_t
    function.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    return function


# What Python and pandas users write for every line-break tag.
HTML_PATTERN = r"<br\s*/?>"
HTML_BYTES = re.compile(HTML_PATTERN.encode(), re.I)
HTML_TEXT = re.compile(HTML_PATTERN, re.I)


def html_sub(data):
    return (HTML_TEXT if isinstance(data, str) else HTML_BYTES).sub("\n" if isinstance(data, str) else b"\n", data)


def gbs(size, seconds):
    return f"{size / seconds / 1e9:.2f}"


def real_text(data):
    """The real-html corpus as str of each kind, by its name: each the
    text of the same bytes, made wider by one character where it must."""
    utf8 = data.decode("utf-8", "replace")
    return {"ASCII": data.decode("ascii", "ignore"), "Latin-1 (one byte)": data.decode("latin-1"),
            "UTF-8, two bytes": re.sub("[\U00010000-\U0010ffff]", "\ufffd", utf8) + "\u20ac",
            "UTF-8, four bytes": utf8 + "\U0001f600"}


def bench_real(args, corpora_dir):
    data = read(os.path.join(corpora_dir, "real-html"))
    out = bytearray(len(data))
    address = ctypes.addressof(ctypes.c_char.from_buffer(out))
    convert_c, html_c = c_convert(), c_convert("br2nl_html_convert")
    check("convert()", br2nl.convert(data), chain(data))
    check("br2nl_html_convert()", bytes(out[:html_c(address, data, len(data))]), br2nl.convert(data, html=True))
    t = medians({"convert": lambda: br2nl.convert(data), "C": lambda: convert_c(address, data, len(data)),
                 "chain": lambda: chain(data), "html": lambda: br2nl.convert(data, html=True),
                 "html C": lambda: html_c(address, data, len(data)), "re.sub": lambda: html_sub(data)}, args.runs)
    print(f"real-html, {len(data)} bytes:\n\n| mode | convert() | from C | convert() / C | Python's own "
          "| times faster |\n|---|---:|---:|---:|---:|---:|")
    print(f"| default | {ms(t['convert'])} | {ms(t['C'])} | {t['convert'] / t['C']:.2f} | {ms(t['chain'])} (chain) "
          f"| {t['chain'] / t['convert']:.1f} |")
    print(f"| html=True | {ms(t['html'])} | {ms(t['html C'])} | {t['html'] / t['html C']:.2f} | {ms(t['re.sub'])} "
          f"(re.sub) | {t['re.sub'] / t['html']:.1f} |\n")
    print("| str | storage | convert() | GB/s | chain | times faster | html=True | GB/s | re.sub | times faster |\n"
          "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, text in real_text(data).items():
        storage = sys.getsizeof(text) - sys.getsizeof(text[:0])
        check(f"convert() of {label}", br2nl.convert(text), chain(text))
        t = medians({"convert": lambda: br2nl.convert(text), "chain": lambda: chain(text),
                     "html": lambda: br2nl.convert(text, html=True), "re.sub": lambda: html_sub(text)}, args.runs)
        print(f"| {label} | {storage / 1e6:.1f} MB | {ms(t['convert'])} | {gbs(storage, t['convert'])} | "
              f"{ms(t['chain'])} | {t['chain'] / t['convert']:.1f} | {ms(t['html'])} | {gbs(storage, t['html'])} | "
              f"{ms(t['re.sub'])} | {t['re.sub'] / t['html']:.1f} |")
    print()
    bench_real_column(args, data)


def bench_real_column(args, data):
    import pandas
    lines = data.decode("utf-8", "replace").splitlines()
    series = pandas.Series((lines * (1_000_000 // len(lines) + 1))[:1_000_000], name="body")

    def replaced():
        return series.str.replace("<br>", "\n", regex=False).str.replace("<BR>", "\n", regex=False)

    def html_replaced():
        return series.str.replace(HTML_PATTERN, "\n", regex=True, case=False)

    if not br2nl.convert_column(series).equals(replaced()):
        sys.exit("convert_column() gives another column than Series.str.replace")
    t = medians({"convert": lambda: br2nl.convert_column(series), "pandas": replaced,
                 "html": lambda: br2nl.convert_column(series, html=True), "html pandas": html_replaced}, args.runs)
    print(f"A pandas column of a million real-html lines, {series.str.len().mean():.0f} characters on average:\n\n"
          "| mode | convert_column() | Series.str.replace | times faster |\n|---|---:|---:|---:|\n"
          f"| default | {ms(t['convert'])} | {ms(t['pandas'])} (both spellings) | {t['pandas'] / t['convert']:.1f} |\n"
          f"| html=True | {ms(t['html'])} | {ms(t['html pandas'])} (regex, case=False) | "
          f"{t['html pandas'] / t['html']:.1f} |")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(name, got, expected):
    if got != expected:
        sys.exit(f"{name} gives another result than the replace chain")


def bench_bytes(args, corpora_dir):
    convert_c = c_convert()
    print("| corpus | convert() | convert_into() | br2nl_convert() from C | replace chain "
          "| chain / convert() | convert() / C | convert_into() / C |\n|---|---:|---:|---:|---:|---:|---:|---:|")
    for name in args.corpus:
        data = read(os.path.join(corpora_dir, name))
        out = bytearray(len(data))
        address = ctypes.addressof(ctypes.c_char.from_buffer(out))
        expected = chain(data)
        check("convert()", br2nl.convert(data), expected)
        check("br2nl_convert()", bytes(out[:convert_c(address, data, len(data))]), expected)
        check("convert_into()", bytes(out[:br2nl.convert_into(data, out)]), expected)
        t = medians({"convert": lambda: br2nl.convert(data),
                     "into": lambda: br2nl.convert_into(data, out),
                     "C": lambda: convert_c(address, data, len(data)),
                     "chain": lambda: chain(data)}, args.runs)
        print(f"| {name} | {ms(t['convert'])} | {ms(t['into'])} | {ms(t['C'])} | {ms(t['chain'])} | "
              f"{t['chain'] / t['convert']:.1f} | {t['convert'] / t['C']:.2f} | {t['into'] / t['C']:.2f} |")


def bench_short(args, corpora_dir):
    with open(os.path.join(corpora_dir, "tags"), "rb") as f:
        data = f.read(64)
    check("convert()", br2nl.convert(data), chain(data))
    t = per_call({"convert": lambda: br2nl.convert(data),
                  "replace": lambda: data.replace(b"<br>", b"\n"),
                  "chain": lambda: chain(data)}, args.runs, 200_000)
    print(f"64 bytes, {data.count(b'<br>') + data.count(b'<BR>')} tags: convert() {t['convert'] * 1e9:.0f} ns, "
          f"one bytes.replace {t['replace'] * 1e9:.0f} ns ({t['convert'] / t['replace']:.2f} times), "
          f"the chain {t['chain'] * 1e9:.0f} ns")


def bench_str(args, corpora_dir):
    with open(os.path.join(corpora_dir, "tags"), "rb") as f:
        text = f.read(4 << 20).decode("ascii", "ignore")[:1 << 20]
    for label, s in [("ASCII", text), ("UCS-2 (one \u20ac)", text + "\u20ac")]:
        check("convert()", br2nl.convert(s), chain(s))
        t = medians({"convert": lambda: br2nl.convert(s), "chain": lambda: chain(s)}, args.runs * 5)
        print(f"str of 1 MiB, {label}: convert() {ms(t['convert'])}, replace chain {ms(t['chain'])}, "
              f"{t['chain'] / t['convert']:.1f} times faster")


def bench_threads(args, corpora_dir):
    data = read(os.path.join(corpora_dir, "tags"))
    quarter = len(data) // 4
    starts = [i * quarter for i in range(4)]
    quarters = [data[start:end] for start, end in zip(starts, starts[1:] + [len(data)])]
    # The same bytes copied by ctypes.memmove(), which releases the GIL,
    # into a buffer made once: what threads can gain on this machine over
    # bytes in memory, whatever the work on them.
    copy = bytearray(len(data))
    address = ctypes.addressof(ctypes.c_char.from_buffer(copy))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        check("four threads", b"".join(pool.map(br2nl.convert, quarters)), chain(data))
        t = medians({"one": lambda: br2nl.convert(data),
                     "four": lambda: list(pool.map(br2nl.convert, quarters)),
                     "copy one": lambda: ctypes.memmove(address, data, len(data)),
                     "copy four": lambda: list(pool.map(lambda i: ctypes.memmove(address + starts[i], quarters[i],
                                                                                 len(quarters[i])), range(4)))},
                    args.runs)
    print(f"tags, {len(data)} bytes: one thread {ms(t['one'])}, four threads over a quarter each "
          f"{ms(t['four'])}, {t['one'] / t['four']:.2f} times faster; the same bytes copied with "
          f"ctypes.memmove() in one thread {ms(t['copy one'])}, in four {ms(t['copy four'])}, "
          f"{t['copy one'] / t['copy four']:.2f} times faster")


def cells(count, with_tags, seed):
    """`count` cells of 20 to 500 characters cut from a text of words, <p>,
    <b>, <Br>, é and, `with_tags`, <br> and <BR>."""
    rng = random.Random(seed)
    pieces = ["word ", "text ", "caf\u00e9 ", "<p>", "</p>", "<b>", "</b>", "<Br>", ". "]
    if with_tags:
        pieces += ["<br>", "<BR>"]
    text = "".join(rng.choices(pieces, k=1 << 20))
    starts = [rng.randrange(len(text) - 500) for _ in range(count)]
    return [text[s:s + rng.randint(20, 500)] for s in starts]


def bench_pandas(args, _):
    import pandas
    print("| a million cells | convert_column() | Series.str.replace, both spellings | times faster |\n"
          "|---|---:|---:|---:|")
    for with_tags in [True, False]:
        series = pandas.Series(cells(1_000_000, with_tags, args.seed), name="body")

        def replaced():
            return series.str.replace("<br>", "\n", regex=False).str.replace("<BR>", "\n", regex=False)

        if not br2nl.convert_column(series).equals(replaced()):
            sys.exit("convert_column() gives another column than Series.str.replace")
        t = medians({"convert": lambda: br2nl.convert_column(series), "pandas": replaced}, args.runs)
        mean = series.str.len().mean()
        print(f"| {'with' if with_tags else 'without'} tags, {mean:.0f} characters on average | "
              f"{ms(t['convert'])} | {ms(t['pandas'])} | {t['pandas'] / t['convert']:.1f} |")


def bench_dask(args, corpora_dir):
    from distributed import Client, LocalCluster
    sys.path.insert(0, EXAMPLES)
    import dask_convert

    filter_path = os.path.join(os.path.abspath(args.build_dir), "br2nl")
    if not os.access(filter_path, os.X_OK):
        sys.exit(f"no filter at {filter_path}: build it first")
    print("| corpus | one br2nl | parts, two workers | one file, two workers | one file written here |\n"
          "|---|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory(dir=corpora_dir) as scratch, \
            LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                         local_directory=scratch) as cluster, Client(cluster) as client:
        out = os.path.join(scratch, "out")
        parts_dir = os.path.join(scratch, "parts")

        def remove_outputs():
            if os.path.exists(out):
                os.remove(out)
            if os.path.exists(parts_dir):
                for name in os.listdir(parts_dir):
                    os.remove(os.path.join(parts_dir, name))

        for name in args.corpus:
            src = os.path.join(corpora_dir, name)

            def one_filter():
                with open(src, "rb") as stdin, open(out, "wb") as stdout:
                    subprocess.run([filter_path], stdin=stdin, stdout=stdout, check=True)

            one_filter()
            expected = read(out)
            remove_outputs()
            parts = dask_convert.convert_to_parts(client, src, parts_dir, args.block)
            if b"".join(map(read, parts)) != expected:
                sys.exit(f"the parts of {name} joined differ from br2nl's output")
            for one_file in [dask_convert.convert_file, dask_convert.convert_file_here]:
                remove_outputs()
                one_file(client, src, out, args.block)
                if read(out) != expected:
                    sys.exit(f"the output of {one_file.__name__} on {name} differs from br2nl's output")
            t = medians({"filter": one_filter,
                         "parts": lambda: dask_convert.convert_to_parts(client, src, parts_dir, args.block),
                         "file": lambda: dask_convert.convert_file(client, src, out, args.block),
                         "here": lambda: dask_convert.convert_file_here(client, src, out, args.block)},
                        args.runs, prepare=remove_outputs)
            print(f"| {name} | {ms(t['filter'])} | "
                  + " | ".join(f"{ms(t[case])} ({t[case] / t['filter']:.2f}×)" for case in ["parts", "file", "here"])
                  + " |")


SECTIONS = {"real": bench_real, "bytes": bench_bytes, "short": bench_short, "str": bench_str, "threads": bench_threads,
            "pandas": bench_pandas, "dask": bench_dask}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    run.add_corpus_arguments(parser)
    parser.set_defaults(runs=7)
    parser.add_argument("--only", action="append", choices=SECTIONS, help="only this section (repeatable)")
    parser.add_argument("--block", default="16MiB", help="the Dask recipes' block size (16MiB)")
    args = parser.parse_args()
    args.corpus = args.corpus or make_corpus.CORPORA
    corpora_dir = run.make_corpora(args)
    print(f"br2nl {br2nl.__version__} from {os.path.dirname(br2nl.__file__)}; {run.processor()}, "
          f"{os.cpu_count()} cores; {args.size} bytes per corpus, {args.runs} runs; "
          f"load average at the start {os.getloadavg()[0]:.2f}\n")
    for section in args.only or SECTIONS:
        print(f"## {section}\n", flush=True)
        SECTIONS[section](args, corpora_dir)
        print(flush=True)


if __name__ == "__main__":
    main()
