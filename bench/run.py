#!/usr/bin/env python3
"""Times br2nl against cat, GNU sed, perl and Python on four corpora.

    bench/run.py [--build-dir build] [--runs 5] [--size BYTES] [--seed N]
                 [--json FILE] [--chart FILE]

Needs the filter built in the build directory, hyperfine, GNU time, sed,
perl and this Python (Debian: apt-get install hyperfine time). The corpora (make_corpus.py) go to BUILD_DIR/bench-corpora,
which stays out of git, and are made once per size and seed.

For each corpus the script first runs every filter once, output to a
file, and checks that its output is byte-identical to the reference:
Python's re.sub over the whole input, computed here. A difference stops the
benchmark before anything is timed. That run also gives each tool's peak
resident memory, as GNU time (/usr/bin/time) reports it. Then hyperfine times
all five tools, output to /dev/null, and the script prints a Markdown table
of the median wall times, each tool's time divided by br2nl's, and the
peak memory. --json FILE saves the results; --chart FILE draws their
throughputs as an SVG (chart.py, which needs matplotlib).

Every tool runs with LC_ALL=C: byte semantics, which is what br2nl has and
what makes sed and perl fastest.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

import make_corpus

SED_SCRIPT = r"s/<br>/\n/g;s/<BR>/\n/g"
PERL_SCRIPT = r"s/<br>|<BR>/\n/g"
PYTHON_SCRIPT = r'import re,sys; sys.stdout.buffer.write(re.sub(rb"<br>|<BR>", b"\n", sys.stdin.buffer.read()))'


def tools(br2nl):
    """Name and argument vector of each tool, br2nl first."""
    return [
        ("br2nl", [br2nl]),
        ("cat", ["cat"]),
        ("sed", ["sed", "-e", SED_SCRIPT]),
        ("perl", ["perl", "-pe", PERL_SCRIPT]),
        # The interpreter running this script: a version manager's shim in
        # front of `python3` would add its own start-up to every run.
        ("python", [sys.executable, "-c", PYTHON_SCRIPT]),
    ]


def reference(corpus):
    with open(corpus, "rb") as f:
        return re.sub(rb"<br>|<BR>", b"\n", f.read())


def run_once(argv, corpus, out_path, env, scratch):
    """Runs argv on the corpus and returns its peak resident memory in KiB.

    GNU time measures it: a process started straight from this Python would
    inherit the interpreter's peak, which Linux carries across exec.
    """
    rss_path = os.path.join(scratch, "rss")
    with open(corpus, "rb") as stdin, open(out_path, "wb") as stdout:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path, *argv],
                       stdin=stdin, stdout=stdout, env=env, check=True)
    with open(rss_path) as f:
        return int(f.read().split()[-1])


def check_and_measure_memory(corpus, expected, env, tool_list, scratch):
    rss = {}
    out_path = os.path.join(scratch, "out")
    for name, argv in tool_list:
        rss[name] = run_once(argv, corpus, out_path, env, scratch)
        if name == "cat":
            continue
        with open(out_path, "rb") as f:
            if f.read() != expected:
                sys.exit(f"{name}'s output on {os.path.basename(corpus)} differs from the reference")
    os.remove(out_path)
    return rss


def time_tools(corpus, env, tool_list, runs, scratch):
    """Median and standard deviation of each tool's wall time, in seconds."""
    json_path = os.path.join(scratch, "hyperfine.json")
    commands = [f"{shlex.join(argv)} < {shlex.quote(corpus)} > /dev/null" for _, argv in tool_list]
    subprocess.run(
        ["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs),
         "--export-json", json_path, *commands],
        env=env, check=True, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        results = json.load(f)["results"]
    return {name: (r["median"], r["stddev"] or 0.0) for (name, _), r in zip(tool_list, results)}


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def print_table(rows):
    print("| corpus | tool | median wall time | ± stddev | time / br2nl | peak RSS |")
    print("|---|---|---:|---:|---:|---:|")
    for corpus, name, median, stddev, ratio, rss in rows:
        print(f"| {corpus} | {name} | {median:.3f} s | {stddev:.3f} s | {ratio:.2f} | {mib(rss)} |")


def save_results(rows, args):
    """Writes the results to --json and draws them to --chart, as asked."""
    results = {
        "bytes_per_corpus": args.size, "seed": args.seed, "runs": args.runs,
        "results": [{"corpus": corpus, "tool": name, "median_s": median, "stddev_s": stddev,
                     "peak_rss_kib": rss}
                    for corpus, name, median, stddev, _, rss in rows],
    }
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    if args.chart:
        import chart
        chart.draw(results, args.chart)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", type=int, default=100 << 20, help="bytes per corpus")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--corpus", action="append", choices=make_corpus.CORPORA,
                        help="only this corpus (repeatable)")
    parser.add_argument("--json", metavar="FILE", help="also save the results as JSON")
    parser.add_argument("--chart", metavar="FILE", help="also draw the throughputs as SVG")
    args = parser.parse_args()

    br2nl = os.path.abspath(os.path.join(args.build_dir, "br2nl"))
    if not os.access(br2nl, os.X_OK):
        sys.exit(f"no filter at {br2nl}: build it first")
    corpora_dir = os.path.join(args.build_dir, "bench-corpora")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "make_corpus.py"),
                    corpora_dir, "--size", str(args.size), "--seed", str(args.seed)], check=True)

    env = dict(os.environ, LC_ALL="C")
    tool_list = tools(br2nl)
    rows = []
    with tempfile.TemporaryDirectory(dir=corpora_dir) as scratch:
        for corpus_name in args.corpus or make_corpus.CORPORA:
            corpus = os.path.abspath(os.path.join(corpora_dir, corpus_name))
            print(f"{corpus_name}: checking outputs", file=sys.stderr)
            rss = check_and_measure_memory(corpus, reference(corpus), env, tool_list, scratch)
            print(f"{corpus_name}: timing", file=sys.stderr)
            times = time_tools(corpus, env, tool_list, args.runs, scratch)
            base = times["br2nl"][0]
            for name, _ in tool_list:
                median, stddev = times[name]
                rows.append((corpus_name, name, median, stddev, median / base, rss[name]))

    print(f"{args.size} bytes per corpus, seed {args.seed}, {args.runs} runs each; "
          f"load average before the last corpus: {os.getloadavg()[0]:.2f}\n")
    print_table(rows)
    save_results(rows, args)


if __name__ == "__main__":
    main()
