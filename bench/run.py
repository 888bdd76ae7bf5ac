#!/usr/bin/env python3
"""Times br2nl against a read/write loop, cat, GNU sed and perl on five corpora.

    bench/run.py [--build-dir build] [--runs 5] [--size BYTES] [--seed N]
                 [--corpus NAME] [--path NAME] [--html]

Needs the filter built in the build directory, hyperfine, GNU time, sed
and perl (Debian: apt-get install hyperfine time). The corpora
(make_corpus.py) go to BUILD_DIR/bench-corpora, which stays out of git,
and are made once per size and seed.

For each corpus the script first runs every filter once, output to a
file, and checks that its output is byte-identical to the reference:
Python's re.sub over the whole input, computed here. A difference stops the
benchmark before anything is timed. That run also gives each tool's peak
resident memory, as GNU time (/usr/bin/time) reports it. Then hyperfine
times all the tools side by side, twice: with the output going to a
regular file, and through a pipe into cat, whose own copy both sides pay
alike. br2nl runs twice, reading the corpus on standard input (the scanner)
and as a FILE operand (the conversion calls, as the filter converts
files). The output file is removed before each timed run, outside
the timing (hyperfine's --prepare): truncating the last run's output would
free its pages inside the timing, which costs about as much as cat. The
script prints a Markdown table of the median wall times, the ratio of
br2nl to the read/write loop and to cat, and how many times longer sed and
perl take than br2nl.

The limit is the read/write loop (bench/read_write_loop, built with the
filter): read(2) and write(2) of 128 KiB and nothing else, the least any
filter that sees the bytes does. cat is no such limit to a regular file:
coreutils copies file to file inside the kernel there (copy_file_range),
and the bytes never enter the process; through a pipe it is a read/write
loop too.

--path NAME times the filter with its block path forced to NAME (one of
those `bench/br2nl_path --list` prints) instead of the widest one the processor
runs: what a processor without the wider instructions would see. It uses
bench/br2nl_path, a copy of the filter built for this alone, which also
tells which path the filter itself takes; the table's heading names the
path and the processor.

--html times the filter in HTML mode instead, as a FILE operand, beside
the default mode's FILE run on the same corpus and path, and against the
tools people use for every line-break tag: `sed -E` and `perl` over
`<br\s*/?>`, whose rule is not br2nl's and whose output is not checked.
br2nl's HTML output is checked against the filter's on the portable path
(bench/br2nl_path portable --html), which the tests check against the
rule's reference.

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
# The tools that copy instead of converting: their output is not checked.
COPIERS = ["read/write", "cat"]
PERL_SCRIPT = r"s/<br>|<BR>/\n/g"
OUTPUTS = ["file", "pipe"]
# Stands for the corpus in an argument vector that names it as an operand.
CORPUS_OPERAND = "{corpus}"


def tools(br2nl, read_write_loop):
    """Name and argument vector of each tool, br2nl first."""
    return [
        ("br2nl", br2nl),
        ("br2nl FILE", [*br2nl, CORPUS_OPERAND]),
        ("read/write", read_write_loop),
        ("cat", ["cat"]),
        ("sed", ["sed", "-e", SED_SCRIPT]),
        ("perl", ["perl", "-pe", PERL_SCRIPT]),
    ]


HTML_SED_SCRIPT = r"s#<[bB][rR][[:space:]]*/?>#\n#g"
HTML_PERL_SCRIPT = r"s#<br\s*/?>#\n#gi"


def html_tools(br2nl, read_write_loop):
    """The tools of --html: the default mode's FILE run first, the
    reference of the check last."""
    return [
        ("br2nl FILE", [*br2nl, CORPUS_OPERAND]),
        ("br2nl --html FILE", [*br2nl, "--html", CORPUS_OPERAND]),
        ("read/write", read_write_loop),
        ("sed -E", ["sed", "-E", HTML_SED_SCRIPT]),
        ("perl", ["perl", "-pe", HTML_PERL_SCRIPT]),
    ]


def check_html(corpus, path_filter, tool, env, scratch):
    """Stops unless the HTML mode's output on the corpus is the portable
    path's."""
    outputs = []
    for n, argv in enumerate([tool, [path_filter, "portable", "--html", CORPUS_OPERAND]]):
        out_path = os.path.join(scratch, f"html-{n}")
        run_once(argv, corpus, out_path, env, scratch)
        with open(out_path, "rb") as f:
            outputs.append(f.read())
        os.remove(out_path)
    if outputs[0] != outputs[1]:
        sys.exit(f"br2nl --html's output on {os.path.basename(corpus)} differs from the portable path's")


def print_html_table(rows):
    def cells(row, t):
        html = t["br2nl --html FILE"]
        return [f"{t['br2nl FILE']:.3f} s", f"{html:.3f} s", f"{t['read/write']:.3f} s", f"{t['sed -E']:.3f} s",
                f"{t['perl']:.3f} s", f"{html / t['br2nl FILE']:.2f}", f"{t['sed -E'] / html:.1f}",
                f"{t['perl'] / html:.1f}"]
    print_markdown(["br2nl FILE", "br2nl --html FILE", "read/write", "sed -E", "perl", "--html / default",
                    "sed -E / --html", "perl / --html"], rows, cells)


def bind(argv, corpus):
    """The argument vector and the standard input of a tool run on the corpus:
    the corpus as the operand where argv asks for one, else as the input."""
    if CORPUS_OPERAND in argv:
        return [corpus if arg == CORPUS_OPERAND else arg for arg in argv], os.devnull
    return argv, corpus


def reference(corpus):
    with open(corpus, "rb") as f:
        return re.sub(rb"<br>|<BR>", b"\n", f.read())


def run_once(argv, corpus, out_path, env, scratch):
    """Runs argv on the corpus and returns its peak resident memory in KiB.

    GNU time measures it: a process started straight from this Python would
    inherit the interpreter's peak, which Linux carries across exec.
    """
    rss_path = os.path.join(scratch, "rss")
    argv, input_path = bind(argv, corpus)
    with open(input_path, "rb") as stdin, open(out_path, "wb") as stdout:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path, *argv],
                       stdin=stdin, stdout=stdout, env=env, check=True)
    with open(rss_path) as f:
        return int(f.read().split()[-1])


def check_and_measure_memory(corpus, expected, env, tool_list, scratch):
    rss = {}
    out_path = os.path.join(scratch, "out")
    for name, argv in tool_list:
        rss[name] = run_once(argv, corpus, out_path, env, scratch)
        if name in COPIERS:
            continue
        with open(out_path, "rb") as f:
            if f.read() != expected:
                sys.exit(f"{name}'s output on {os.path.basename(corpus)} differs from the reference")
    os.remove(out_path)
    return rss


def timed_output(scratch):
    return os.path.join(scratch, "timed-out")


def command(argv, corpus, output, scratch):
    """The shell command hyperfine times: the tool over the corpus, its
    output into a new regular file in the scratch directory or through a
    pipe."""
    argv, input_path = bind(argv, corpus)
    run = f"{shlex.join(argv)} < {shlex.quote(input_path)}"
    if output == "file":
        return f"{run} > {shlex.quote(timed_output(scratch))}"
    return f"{run} | cat > /dev/null"


def hyperfine(named_commands, removed_before_each, env, runs, scratch):
    """Times the named shell commands side by side and returns each name's
    median and standard deviation of wall time, in seconds. The file
    `removed_before_each` is removed before every timed run, outside the
    timing."""
    json_path = os.path.join(scratch, "hyperfine.json")
    subprocess.run(
        ["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs),
         "--prepare", f"rm -f {shlex.quote(removed_before_each)}",
         "--export-json", json_path, *[command for _, command in named_commands]],
        env=env, check=True, stdout=subprocess.DEVNULL)
    with open(json_path) as f:
        results = json.load(f)["results"]
    return {name: (r["median"], r["stddev"] or 0.0) for (name, _), r in zip(named_commands, results)}


def time_tools(corpus, output, env, tool_list, runs, scratch):
    """Median and standard deviation of each tool's wall time, in seconds."""
    commands = [(name, command(argv, corpus, output, scratch)) for name, argv in tool_list]
    return hyperfine(commands, timed_output(scratch), env, runs, scratch)


def processor():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "an unknown processor"


def print_markdown(columns, rows, cells):
    """A Markdown table of the rows: corpus, output, then `columns`, whose
    cells `cells(row, medians)` gives from the row and its median times by
    tool."""
    print("| corpus | output | " + " | ".join(columns) + " |")
    print("|---|---|" + "---:|" * len(columns))
    for row in rows:
        t = {name: median for name, (median, _) in row["times"].items()}
        print(f"| {row['corpus']} | {row['output']} | " + " | ".join(cells(row, t)) + " |")


def print_table(rows):
    def cells(row, t):
        return [f"{t['br2nl']:.3f} s", f"{t['br2nl FILE']:.3f} s", f"{t['read/write']:.3f} s", f"{t['cat']:.3f} s",
                f"{t['sed']:.3f} s", f"{t['perl']:.3f} s", f"{t['br2nl'] / t['read/write']:.2f}",
                f"{t['br2nl'] / t['cat']:.2f}", f"{t['sed'] / t['br2nl']:.1f}", f"{t['perl'] / t['br2nl']:.1f}",
                f"{row['rss']['br2nl'] / 1024:.1f} MiB", f"{row['rss']['br2nl FILE'] / 1024:.1f} MiB"]
    print_markdown(["br2nl", "br2nl FILE", "read/write", "cat", "sed", "perl", "br2nl / read/write", "br2nl / cat",
                    "sed / br2nl", "perl / br2nl", "br2nl peak RSS", "br2nl FILE peak RSS"], rows, cells)


def save_results(rows, args, path):
    """Writes the results to --json and draws them to --chart, as asked."""
    results = {
        "bytes_per_corpus": args.size, "seed": args.seed, "runs": args.runs, "path": path,
        "results": [{"corpus": row["corpus"], "output": row["output"], "tool": name,
                     "median_s": median, "stddev_s": stddev, "peak_rss_kib": row["rss"][name]}
                    for row in rows for name, (median, stddev) in row["times"].items()],
    }
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    if args.chart:
        import chart
        chart.draw(results, args.chart)


def add_corpus_arguments(parser):
    """The options of every benchmark script here: where the build is, which
    corpora, how large, and how many timed runs of each."""
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", type=int, default=100 << 20, help="bytes per corpus")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--corpus", action="append", choices=make_corpus.CORPORA,
                        help="only this corpus (repeatable)")


def paths_here(path_filter):
    """The block paths this processor runs, widest first, as the path tool
    lists them."""
    listed = subprocess.run([path_filter, "--list"], check=True, capture_output=True, text=True).stdout
    return listed.split()


def make_corpora(args):
    """Writes the corpora the options ask for into BUILD_DIR/bench-corpora,
    unless they are there already, and returns that directory."""
    corpora_dir = os.path.abspath(os.path.join(args.build_dir, "bench-corpora"))
    subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "make_corpus.py"),
                    corpora_dir, "--size", str(args.size), "--seed", str(args.seed)], check=True)
    return corpora_dir


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_corpus_arguments(parser)
    parser.add_argument("--path", help="force the filter's block path (one that bench/br2nl_path --list prints)")
    parser.add_argument("--json", metavar="FILE", help="also save the results as JSON")
    parser.add_argument("--chart", metavar="FILE", help="also draw the throughputs as SVG")
    parser.add_argument("--html", action="store_true", help="the filter in HTML mode against its default mode")
    args = parser.parse_args()

    path_filter = os.path.abspath(os.path.join(args.build_dir, "bench", "br2nl_path"))
    read_write_loop = os.path.abspath(os.path.join(args.build_dir, "bench", "read_write_loop"))
    if args.path:
        br2nl = [path_filter, args.path]
    else:
        br2nl = [os.path.abspath(os.path.join(args.build_dir, "br2nl"))]
    for program in (br2nl[0], path_filter, read_write_loop):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build it first")
    if args.path and args.path not in paths_here(path_filter):
        sys.exit(f"--path {args.path}: this processor runs only {', '.join(paths_here(path_filter))}")
    path = args.path or subprocess.run([path_filter, "--widest"], check=True, capture_output=True,
                                       text=True).stdout.strip() + " (the widest)"
    corpora_dir = make_corpora(args)

    env = dict(os.environ, LC_ALL="C")
    tool_list = (html_tools if args.html else tools)(br2nl, [read_write_loop])
    rows = []
    with tempfile.TemporaryDirectory(dir=corpora_dir) as scratch:
        for corpus_name in args.corpus or make_corpus.CORPORA:
            corpus = os.path.abspath(os.path.join(corpora_dir, corpus_name))
            print(f"{corpus_name}: checking outputs", file=sys.stderr)
            if args.html:
                check_html(corpus, path_filter, tool_list[1][1], env, scratch)
                rss = check_and_measure_memory(corpus, reference(corpus), env, tool_list[:1], scratch)
            else:
                rss = check_and_measure_memory(corpus, reference(corpus), env, tool_list, scratch)
            for output in OUTPUTS[:1] if args.html else OUTPUTS:
                print(f"{corpus_name}: timing, output to a {output}", file=sys.stderr)
                times = time_tools(corpus, output, env, tool_list, args.runs, scratch)
                rows.append({"corpus": corpus_name, "output": output, "times": times, "rss": rss})

    print(f"{args.size} bytes per corpus, seed {args.seed}, {args.runs} runs each, "
          f"block path {path} on {processor()}; "
          f"load average before the last corpus: {os.getloadavg()[0]:.2f}\n")
    if args.html:
        print_html_table(rows)
    else:
        print_table(rows)
        save_results(rows, args, path)


if __name__ == "__main__":
    main()
