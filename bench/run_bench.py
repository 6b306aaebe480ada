#!/usr/bin/env python3
"""Whole-process benchmark: builds the release binary, generates both corpora in a temporary
directory and prints a table of wall-time medians, ratios and peak memory for tolvarn beside
`wc -l` and a `grep | sort` pipeline over the same files.

  bench/run_bench.py [--runs 5] [--scale 1.0] [--count 1000000] [--keep DIR]
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PATTERN = "^[[:space:]]*(function|func|procedure|proc)[[:space:]]"


def build():
    out = os.path.join(ROOT, "build-bench")
    subprocess.run(["cmake", "-S", ROOT, "-B", out, "-DCMAKE_BUILD_TYPE=Release",
                    "-DTOLVARN_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "-j"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(out, "tolvarn")


def measure(command, cwd, runs):
    """Median wall seconds and the largest peak resident size (MB) over the runs. The peak is
    GNU time's, which also covers the processes of a pipeline."""
    walls, peak = [], 0
    argv = command if isinstance(command, list) else ["/bin/bash", "-c", command]
    with tempfile.NamedTemporaryFile(mode="r") as report:
        for _ in range(runs):
            start = time.perf_counter()
            status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            walls.append(time.perf_counter() - start)
            if status != 0:
                sys.exit("failed: %s" % command)
            report.seek(0)
            peak = max(peak, int(report.read().split()[-1]) / 1024)
    return statistics.median(walls), peak


def table(title, rows, base):
    print("\n%s\n" % title)
    print("| command | wall median (s) | vs %s | peak memory (MB) |" % base)
    print("|---|---:|---:|---:|")
    floor = dict((name, wall) for name, wall, _ in rows)[base]
    for name, wall, peak in rows:
        print("| %s | %.3f | %.2f | %.1f |" % (name, wall, wall / floor, peak))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--keep", help="generate into (and keep) this directory")
    args = parser.parse_args()

    tool = build()
    work = args.keep or tempfile.mkdtemp(prefix="tolvarn-bench-")
    tree = os.path.join(work, "tree")
    decls = os.path.join(work, "decls")
    gen = os.path.join(ROOT, "bench", "gen_corpus.py")
    if not os.path.exists(os.path.join(tree, "LIST.TXT")):
        subprocess.run([sys.executable, gen, "tree", tree, "--scale", str(args.scale)], check=True)
    os.makedirs(decls, exist_ok=True)
    if not os.path.exists(os.path.join(decls, "DECLS.PRG")):
        subprocess.run([sys.executable, gen, "decls", os.path.join(decls, "DECLS.PRG"),
                        "--count", str(args.count)], check=True)

    files = sorted(f for f in os.listdir(tree) if f.endswith(".PAS"))
    size = sum(os.path.getsize(os.path.join(tree, f)) for f in files)
    print("Machine: %s, %d cores, %s; Python %s" % (platform.processor() or platform.machine(),
          os.cpu_count(), platform.platform(), platform.python_version()))
    print("Tree corpus: %d files, %.1f MB; declaration file: %d lines" % (len(files), size / 1e6, args.count))

    commands = [
        ("tolvarn @LIST.TXT", [tool, "@LIST.TXT"]),
        ("wc -l", "wc -l *.PAS"),
        ("grep | sort", "grep -n -i -E '%s' *.PAS | LC_ALL=C sort -f -t: -k3" % PATTERN),
    ]
    for _, command in commands:  # warm the page cache
        measure(command, tree, 1)
    table("List mode over the tree corpus (runs: %d)" % args.runs,
          [(name,) + measure(command, tree, args.runs) for name, command in commands], "wc -l")

    commands = [
        ("tolvarn DECLS.PRG", [tool, "DECLS.PRG"]),
        ("wc -l", "wc -l DECLS.PRG"),
        ("grep | sort", "grep -n -i -E '%s' DECLS.PRG | LC_ALL=C sort -f -t: -k3" % PATTERN),
    ]
    for _, command in commands:
        measure(command, decls, 1)
    table("One file of declaration lines (runs: %d)" % args.runs,
          [(name,) + measure(command, decls, args.runs) for name, command in commands], "grep | sort")

    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
