#!/usr/bin/env python3
"""Times the regular-expression replaces people write for every line-break
tag, in memory, on one corpus file: Python's re.sub over bytes and node's
String.replace, each the median of a few runs, in GB/s of input, beside
br2nl's HTML calls (read those off yylex_benchmark's BM_HtmlConvert in the
same run, as bench/README.md says).

    bench/regex_peers.py CORPUS [--runs 5]

node reads the file as latin-1, so every byte is one character, as br2nl
sees it.
"""

import argparse
import re
import statistics
import subprocess
import time

NODE_SCRIPT = r"""
const fs = require('fs');
const s = fs.readFileSync(process.argv[1]).toString('latin1');
const times = [];
for (let i = 0; i < Number(process.argv[2]); ++i) {
    const start = process.hrtime.bigint();
    const out = s.replace(/<br\s*\/?>/gi, '\n');
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
    if (out.length === 0) throw new Error('empty output');
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)]);
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corpus")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with open(args.corpus, "rb") as f:
        data = f.read()
    pattern = re.compile(rb"<br\s*/?>", re.I)
    times = []
    for _ in range(args.runs):
        start = time.perf_counter()
        pattern.sub(b"\n", data)
        times.append(time.perf_counter() - start)
    python_s = statistics.median(times)
    node_s = float(subprocess.run(["node", "-e", NODE_SCRIPT, args.corpus, str(args.runs)], check=True,
                                  capture_output=True, text=True).stdout)
    print(f"{len(data)} bytes of {args.corpus}, median of {args.runs}")
    print(f"Python re.sub: {python_s:.3f} s, {len(data) / python_s / 1e9:.2f} GB/s")
    print(f"node replace:  {node_s:.3f} s, {len(data) / node_s / 1e9:.2f} GB/s")


if __name__ == "__main__":
    main()
