#!/usr/bin/python3
"""Times br2nl alone against br2nl under GNU parallel and under Dask.

    bench/parallel.py [--build-dir build] [--runs 5] [--size BYTES] [--seed N]
                      [--corpus NAME] [--block BYTES] [--html]

What parallelism buys on one machine, and what it costs: on each corpus
of run.py, the median wall time of a whole run of

- the filter alone, `br2nl < corpus > out`;
- GNU parallel, `parallel --pipepart -a corpus --block BLOCK -k br2nl > out`,
  with as many jobs at a time as there are cores;
- examples/scaling/dask_convert.py with blocks of BLOCK, against a
  standing cluster of one worker process and one of two: the run starts
  Python, connects, converts and writes, but the cluster was started
  before and outside the timing, as a cluster that serves many runs is.

With --html, each in the HTML mode: `br2nl --html`, GNU parallel through
examples/scaling/parallel_convert.sh --html (blocks that end where no tag
can span the cut) and dask_convert.py --html. On a corpus with no 256
bytes free of `<b` (tags), parallel finds no such cut and
rereads the rest of the corpus at every 128 KiB: name the corpora.

Each command runs once first and its output must be byte-identical to
run.py's reference (to one `br2nl --html`'s with --html), or nothing is
timed. hyperfine then times them; the
output file is removed before each run (--prepare), outside the timing.
Needs the filter built in the build directory, the br2nl Python package
importable (PYTHONPATH=build/python/python after the python preset's
build, or installed), hyperfine, GNU parallel and Dask for this python3 (Debian: apt-get install hyperfine parallel
python3-dask python3-distributed; run with /usr/bin/python3).
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

from distributed import LocalCluster

import make_corpus
import run

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "scaling")
DASK_CONVERT = os.path.join(EXAMPLES, "dask_convert.py")
PARALLEL_CONVERT = os.path.join(EXAMPLES, "parallel_convert.sh")
WORKER_COUNTS = [1, 2]


def local_commands(corpus, out, block, html):
    """Name and shell command of the filter alone and under GNU parallel."""
    if html:
        return [
            ("br2nl", f"br2nl --html < {shlex.quote(corpus)} > {shlex.quote(out)}"),
            ("parallel", f"{shlex.quote(PARALLEL_CONVERT)} --html {shlex.quote(corpus)} {shlex.quote(out)} "
                         f"--block {block}"),
        ]
    return [
        ("br2nl", f"br2nl < {shlex.quote(corpus)} > {shlex.quote(out)}"),
        ("parallel", f"parallel --pipepart -a {shlex.quote(corpus)} --block {block} -k br2nl "
                     f"> {shlex.quote(out)}"),
    ]


def dask_command(corpus, out, block, workers, scheduler, html):
    return (f"dask, {workers} worker{'s' if workers > 1 else ''}",
            f"{shlex.quote(sys.executable)} {shlex.quote(DASK_CONVERT)} --scheduler {scheduler} "
            f"--blocksize {block}{' --html' if html else ''} {shlex.quote(corpus)} {shlex.quote(out)}")


def reference(corpus, html, env):
    if not html:
        return run.reference(corpus)
    with open(corpus, "rb") as stdin:
        return subprocess.run(["br2nl", "--html"], stdin=stdin, stdout=subprocess.PIPE, check=True,
                              env=env).stdout


def check(corpus, out, command_list, env, html):
    expected = reference(corpus, html, env)
    for name, command in command_list:
        subprocess.run(command, shell=True, check=True, env=env)
        with open(out, "rb") as f:
            if f.read() != expected:
                sys.exit(f"{name}'s output on {os.path.basename(corpus)} differs from the reference")
    os.remove(out)


def print_table(times_by_corpus, names):
    """Median times, and how many times longer each takes than br2nl alone."""
    print("| corpus | " + " | ".join(names) + " |")
    print("|---|" + "---:|" * len(names))
    for corpus, times in times_by_corpus.items():
        alone = times["br2nl"][0]
        cells = [f"{times[name][0]:.2f} s"
                 + ("" if name == "br2nl" else f" ({times[name][0] / alone:.1f}×)")
                 for name in names]
        print(f"| {corpus} | " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    run.add_corpus_arguments(parser)
    parser.add_argument("--block", default="16M",
                        help="bytes per block, in parallel's and Dask's notation alike (16M)")
    parser.add_argument("--html", action="store_true", help="in the HTML mode (br2nl --html)")
    args = parser.parse_args()

    build_dir = os.path.abspath(args.build_dir)
    if not os.access(os.path.join(build_dir, "br2nl"), os.X_OK):
        sys.exit(f"no filter at {build_dir}/br2nl: build it first")
    corpora_dir = run.make_corpora(args)
    # Every command, and every Dask worker, finds the filter as br2nl.
    os.environ["PATH"] = build_dir + os.pathsep + os.environ["PATH"]
    env = dict(os.environ, LC_ALL="C")

    corpora = args.corpus or make_corpus.CORPORA
    times = {name: {} for name in corpora}
    with tempfile.TemporaryDirectory(dir=corpora_dir) as scratch:
        out = os.path.join(scratch, "out")

        def measure(corpus_name, command_list):
            print(f"{corpus_name}: {', '.join(name for name, _ in command_list)}", file=sys.stderr)
            check(os.path.join(corpora_dir, corpus_name), out, command_list, env, args.html)
            times[corpus_name].update(run.hyperfine(command_list, out, env, args.runs, scratch))

        for name in corpora:
            measure(name, local_commands(os.path.join(corpora_dir, name), out, args.block, args.html))
        # One cluster at a time, so that no idle worker runs beside a timing.
        for workers in WORKER_COUNTS:
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None, local_directory=scratch) as cluster:
                for name in corpora:
                    measure(name, [dask_command(os.path.join(corpora_dir, name), out, args.block,
                                                workers, cluster.scheduler_address, args.html)])

    print(f"{'HTML mode, ' if args.html else ''}{args.size} bytes per corpus, seed {args.seed}, "
          f"blocks of {args.block}, "
          f"{args.runs} runs each, {os.cpu_count()} cores; "
          f"load average before the last corpus: {os.getloadavg()[0]:.2f}\n")
    print_table(times, list(times[corpora[0]]))


if __name__ == "__main__":
    main()
