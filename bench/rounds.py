#!/usr/bin/env python3
"""Times the filter on every block path against the read/write loop, to a
new regular file, in rounds: each round runs every command once, in turn,
so that the phases of a shared machine fall on all of them alike.

    bench/rounds.py [--build-dir build] [--runs 21] [--size BYTES] [--corpus NAME]... [--html]

Each run is started with subprocess.Popen, its input the corpus file (or
the corpus named as a FILE operand), its output a new file, removed
before the run and outside the timing; its wall time is taken around
os.wait4, with nothing else of the script inside. Prints the median of
each command's rounds in ms and, in brackets, times the loop's median,
as a Markdown table. The paths are those BUILD_DIR/bench/br2nl_path --list
names, the ones this processor runs, widest first, each forced with it. The
corpora are bench/run.py's, made as it makes them. --html adds, beside
each path's FILE run, the same run in HTML mode (`--html FILE`), in the
same rounds.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

import make_corpus
import run



def wall_time(argv, input_path, output_path):
    """Seconds from the start of `argv` to its end, its output a new file."""
    if os.path.exists(output_path):
        os.unlink(output_path)
    with open(input_path, "rb") as stdin, open(output_path, "wb") as stdout:
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdin=stdin, stdout=stdout)
        _, status, _ = os.wait4(process.pid, 0)
        end = time.perf_counter()
    if status != 0:
        raise SystemExit(f"{argv} failed with status {status}")
    return end - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    run.add_corpus_arguments(parser)
    parser.add_argument("--html", action="store_true", help="also time each path's filter in HTML mode")
    parser.set_defaults(runs=21)
    args = parser.parse_args()
    corpora_dir = run.make_corpora(args)

    bench = os.path.join(os.path.abspath(args.build_dir), "bench")
    loop = os.path.join(bench, "read_write_loop")
    path_filter = os.path.join(bench, "br2nl_path")
    paths = run.paths_here(path_filter)
    commands = [("read/write", [loop], False)]
    for p in paths:
        commands += [(p, [path_filter, p], False), (f"{p} FILE", [path_filter, p], True)]
        if args.html:
            commands.append((f"{p} --html FILE", [path_filter, p, "--html"], True))

    corpora = args.corpus or list(make_corpus.CORPORA)
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "out")
        print(f"{args.runs} rounds, medians in ms (times the read/write loop); load average {os.getloadavg()[0]:.2f}")
        print("| corpus | " + " | ".join(name for name, _, _ in commands) + " |")
        print("|---|" + "---:|" * len(commands))
        for corpus in corpora:
            corpus_path = os.path.join(corpora_dir, corpus)
            times = {name: [] for name, _, _ in commands}
            for _ in range(args.runs):
                for name, argv, as_operand in commands:
                    run_argv = argv + [corpus_path] if as_operand else argv
                    times[name].append(wall_time(run_argv, corpus_path, output))
            medians = {name: statistics.median(t) * 1000 for name, t in times.items()}
            limit = medians["read/write"]
            cells = [f"{limit:.1f}"] + [f"{medians[n]:.1f} ({medians[n] / limit:.2f})" for n, _, _ in commands[1:]]
            print(f"| {corpus} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
