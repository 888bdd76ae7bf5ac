#!/usr/bin/env python3
"""Draws the results of bench/run.py as an SVG chart of throughput.

    bench/chart.py RESULTS.json CHART.svg

RESULTS.json is what `bench/run.py --json FILE` writes; `bench/run.py
--chart FILE` draws the same chart straight away. Needs matplotlib (Debian:
apt-get install python3-matplotlib).

One group of bars per corpus and output (a file or a pipe), one bar per tool: the corpus size divided by
the tool's median wall time, in MiB/s, with a whisker of one standard
deviation. The axis is logarithmic, because cat and the slowest tool lie
far apart.
"""

import argparse
import json
import sys

MIB = 1 << 20


def throughputs(results):
    """Groups, tools, and {(group, tool): (MiB/s, ± MiB/s)}, in run order.

    A group is a corpus and where the output went (a file or a pipe)."""
    corpora, tools, values = [], [], {}
    size = results["bytes_per_corpus"]
    for r in results["results"]:
        group = f"{r['corpus']}\n{r['output']}"
        if group not in corpora:
            corpora.append(group)
        if r["tool"] not in tools:
            tools.append(r["tool"])
        rate = size / r["median_s"] / MIB
        # size / t changes by size / t² per second of t: the whisker is the
        # standard deviation of the time carried over to the rate.
        values[group, r["tool"]] = (rate, rate * r["stddev_s"] / r["median_s"])
    return corpora, tools, values


def draw(results, path):
    """Writes the chart of `results` (run.py's JSON, loaded) to `path` as SVG."""
    try:
        import matplotlib
    except ImportError:
        # Debian's matplotlib is for Debian's python3, which another python3
        # earlier on the path (a virtual environment, pyenv) does not see.
        sys.exit(f"{sys.executable} has no matplotlib: apt-get install python3-matplotlib, "
                 "and run this with /usr/bin/python3")

    matplotlib.use("svg")
    import matplotlib.pyplot as plt

    # No date and a fixed id salt: the same results give the same file.
    plt.rcParams["svg.hashsalt"] = "br2nl"
    corpora, tools, values = throughputs(results)
    width = 0.8 / len(tools)
    fig, ax = plt.subplots(figsize=(11, 4.5))
    for i, tool in enumerate(tools):
        present = [c for c in corpora if (c, tool) in values]
        xs = [corpora.index(c) + (i - (len(tools) - 1) / 2) * width for c in present]
        rates = [values[c, tool][0] for c in present]
        errors = [values[c, tool][1] for c in present]
        bars = ax.bar(xs, rates, width, yerr=errors, capsize=2, label=tool)
        ax.bar_label(bars, labels=[f"{r:,.0f}" for r in rates], fontsize=7, padding=2)
    ax.set_yscale("log")
    ax.set_ylabel("throughput, MiB/s (log scale)")
    ax.set_xticks(range(len(corpora)), corpora)
    ax.set_title(f"{results['bytes_per_corpus'] / MIB:g} MiB per corpus, "
                 f"br2nl's block path: {results.get('path') or 'the widest'}, "
                 f"median of {results['runs']} runs; higher is faster")
    ax.legend(ncols=len(tools), loc="upper center", bbox_to_anchor=(0.5, -0.08), frameon=False)
    fig.tight_layout()
    fig.savefig(path, format="svg", metadata={"Date": None})
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by bench/run.py --json")
    parser.add_argument("chart", help="SVG file to write")
    args = parser.parse_args()
    with open(args.results) as f:
        draw(json.load(f), args.chart)


if __name__ == "__main__":
    main()
