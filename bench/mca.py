#!/usr/bin/env python3
"""Estimates with llvm-mca the cycles a block path's loop takes per block.

Compiles one source file of the scanner to assembly, finds the function
named, and in it the longest cycle, in instructions: a trip round the
whole-block loop of the block path (yy_copy_portable, the word-or-byte
tail, is in another file and not inlined) by its longest way, the step
whose blocks hold tags and are left-packed; the other ways only copy. Its
instructions, branches included, are written out between
`# LLVM-MCA-BEGIN` and `# LLVM-MCA-END`, and llvm-mca runs them as a
loop; the script prints its cycles per iteration and per 16 bytes.

    bench/mca.py --compiler aarch64-linux-gnu-g++ --source block_paths/neon.cpp \\
        --function copy_blocksILNS_9BlockPathE4ELNS_12InstructionsE0 --width 64 \\
        --mtriple aarch64 --mcpu neoverse-n1

A path's native scanner copier is copy_blocks<path, NATIVE> (blocks.h),
whose mangled name holds the path's number in BLOCK_PATH_TABLE
(block_paths/paths.h): E1 SSE2, E2 AVX2, E3 AVX-512, E4 NEON.

The estimate leaves out what llvm-mca cannot see: mispredicted branches,
cache misses, and the forwarding of a store to a later load.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

LABEL = re.compile(r"^([.\w$]+):")
CONDITIONS = "eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al"
ARM_BRANCH = re.compile(rf"^(b\.?(?:{CONDITIONS})|b|cbn?z|tbn?z)\s+(?:.*,\s*)?([.\w$]+)$")
X86_BRANCH = re.compile(r"^(j\w+)\s+([.\w$]+)$")
ENDS = re.compile(r"^(ret|br|jmp\s*\*|b\s|jmp\s)")
UNCONDITIONAL = re.compile(r"^(b|jmp)\s")


def function_lines(asm, function, comment):
    """The instruction and label lines of the first function whose mangled
    name contains `function`; `comment` begins a comment."""
    lines = asm.splitlines()
    start = next(i for i, line in enumerate(lines) if LABEL.match(line) and function in line.split(":")[0]
                 and not line.startswith("."))
    body = []
    for line in lines[start + 1:]:
        stripped = line.split(comment)[0].strip()
        if LABEL.match(line) and not line.startswith(".L"):
            break  # the next function
        if line.strip().startswith(".size") or line.strip().startswith(".cfi_endproc"):
            break
        if LABEL.match(line):
            body.append(("label", LABEL.match(line).group(1)))
        elif stripped and not stripped.startswith("."):
            body.append(("insn", re.sub(r"\s+", " ", stripped)))
    return body


def basic_blocks(body):
    """[(labels, instructions)], split at labels and behind branches."""
    blocks = [([], [])]
    for kind, text in body:
        if kind == "label":
            if blocks[-1][1]:
                blocks.append(([], []))
            blocks[-1][0].append(text)
        else:
            blocks[-1][1].append(text)
            if branch_target(text) is not None or ENDS.match(text):
                blocks.append(([], []))
    return [b for b in blocks if b[1]]


def branch_target(insn):
    for pattern, group in ((ARM_BRANCH, 2), (X86_BRANCH, 2)):
        m = pattern.match(insn)
        if m:
            return m.group(group)
    return None


def successors(blocks):
    where = {label: i for i, (labels, _) in enumerate(blocks) for label in labels}
    result = []
    for i, (_, insns) in enumerate(blocks):
        last = insns[-1]
        succ = []
        target = branch_target(last)
        if target in where:
            succ.append(where[target])
        if not ENDS.match(last) and not UNCONDITIONAL.match(last) and i + 1 < len(blocks):
            succ.append(i + 1)
        result.append(succ)
    return result


def longest_loop_path(blocks):
    """The instructions of the longest simple cycle of the function's
    control flow, in instructions, from its lowest block on: a trip round
    a loop by its longest way, however many jumps back that way takes (a
    way placed behind the loop's end jumps back into its middle)."""
    succ = successors(blocks)
    best = (0, [])
    for start in range(len(blocks)):
        # Each cycle once: from its lowest block, through higher ones only.
        stack = [(start, iter(succ[start]))]
        on_path = [start]
        weight = len(blocks[start][1])
        while stack:
            b, nexts = stack[-1]
            s = next(nexts, None)
            if s is None:
                stack.pop()
                weight -= len(blocks[on_path.pop()][1])
            elif s == start:
                if weight > best[0]:
                    best = (weight, [insn for c in on_path for insn in blocks[c][1]])
            elif s > start and s not in on_path:
                stack.append((s, iter(succ[s])))
                on_path.append(s)
                weight += len(blocks[s][1])
    return best[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--compiler", default="g++")
    parser.add_argument("--flags", default="-std=c++20 -O3 -DNDEBUG", help="as the Release build gives them")
    parser.add_argument("--source", required=True)
    parser.add_argument("--function", required=True, help="a part of the function's mangled name")
    parser.add_argument("--width", type=int, required=True, help="bytes per trip round the loop")
    parser.add_argument("--mtriple", required=True)
    parser.add_argument("--mcpu", required=True)
    parser.add_argument("--llvm-mca", default="llvm-mca")
    parser.add_argument("--save", help="write the marked loop here")
    args = parser.parse_args()

    root = Path(__file__).resolve().parent.parent
    asm = subprocess.run([args.compiler, *args.flags.split(), f"-I{root}", "-S", "-o", "-", args.source],
                         check=True, capture_output=True, text=True, cwd=root).stdout
    comment = "//" if args.mtriple.startswith("aarch64") else "#"
    path = longest_loop_path(basic_blocks(function_lines(asm, args.function, comment)))
    marked = "# LLVM-MCA-BEGIN\n" + "".join(f"\t{insn}\n" for insn in path) + "# LLVM-MCA-END\n"
    if args.save:
        Path(args.save).write_text(marked)
    iterations = 1000
    report = subprocess.run([args.llvm_mca, f"-mtriple={args.mtriple}", f"-mcpu={args.mcpu}",
                             f"-iterations={iterations}"], input=marked, check=True, capture_output=True,
                            text=True).stdout
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", report).group(1))
    per_iteration = cycles / iterations
    print(f"{args.function} {args.mcpu}: {len(path)} instructions, {per_iteration:.1f} cycles a trip "
          f"({args.width} bytes), {per_iteration * 16 / args.width:.1f} per 16 bytes")


if __name__ == "__main__":
    sys.exit(main())
