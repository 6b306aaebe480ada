#!/usr/bin/env python3
"""GNU Global's parser against the tags file, and Global over the Free Pascal tree.

  bench/gtags_bench.py [--build DIR] [--tree DIR] [--runs 9] [--gtags-runs 3] [--cpus LIST]
                       [--ctags-timeout 600]

Times, in the tree (a copy of fpc-source-3.2.2 made by run_bench.py's --keep, or the installed
one): tolvarn-gtags as Global's plug-in runs it (every path on its input, its answers to
/dev/null, no Global), given the paths sorted (PATHS, as from gtags -f) and in the order gtags'
own walk asks for them (WALK, find's), against the tags file of the same sources with threads and on one
worker, medians of --runs taken in turn; then `gtags` with the README's tolvarn label and with
`--gtagslabel=new-ctags` over the same files (each bounded by --ctags-timeout seconds, since
new-ctags may not end), with their peak memory and the sizes of GTAGS and GRTAGS."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TERMINATOR = "###terminator###\n"


def readme_labels(parser):
    """The gtags.conf lines the README tells users to append, with ctagscom at Parser."""
    text = open(os.path.join(TOP, "README.md"), encoding="utf-8").read()
    block = re.search(r"cat >> ~/\.globalrc <<'END'\n(.*?)\nEND\n", text, re.S)
    if block is None:
        sys.exit("README.md holds no gtags.conf labels")
    return re.sub(r":ctagscom=[^:]*:", ":ctagscom=%s:" % parser, block.group(1))


def gtags_run(label, conf, paths, tree, cpus, timeout):
    """Wall seconds, peak MB and the sizes of GTAGS and GRTAGS of one gtags run, or None for
    the wall time when it did not end within Timeout seconds."""
    db = tempfile.mkdtemp(prefix="tolvarn-gtags-bench-")
    peak = os.path.join(db, "peak")
    pin = ["taskset", "-c", cpus] if cpus else []
    argv = pin + ["timeout", "-s", "KILL", str(timeout), "/usr/bin/time", "-f", "%M", "-o", peak,
                  "gtags", "--gtagslabel=" + label, "-f", paths, db]
    env = dict(os.environ, GTAGSCONF=conf)
    start = time.perf_counter()
    status = subprocess.run(argv, cwd=tree, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    sizes = [os.path.getsize(os.path.join(db, f)) / 1e6 if os.path.exists(os.path.join(db, f))
             else 0.0 for f in ("GTAGS", "GRTAGS")]
    mb = int(open(peak).read().split()[-1]) / 1024 if os.path.exists(peak) and \
        os.path.getsize(peak) > 0 and open(peak).read().split()[-1].isdigit() else 0.0
    shutil.rmtree(db, ignore_errors=True)
    return (wall if status == 0 else None), mb, sizes


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(TOP, "build"))
    p.add_argument("--tree", default="/usr/share/fpcsrc/3.2.2")
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--gtags-runs", type=int, default=3)
    p.add_argument("--cpus", default=None)
    p.add_argument("--ctags-timeout", type=int, default=600)
    a = p.parse_args()
    tool = os.path.join(a.build, "tolvarn")
    parser = os.path.join(a.build, "gtags", "tolvarn-gtags")
    work = tempfile.mkdtemp(prefix="tolvarn-gtags-bench-")
    paths = os.path.join(work, "PATHS")
    found = subprocess.run(["find", ".", "(", "-name", "*.pp", "-o", "-name", "*.pas", "-o",
                            "-name", "*.inc", ")", "-type", "f"], cwd=a.tree, check=True,
                           capture_output=True, text=True).stdout
    # find gives a folder's files as the system lists them, entering a folder where it stands:
    # the order gtags' own walk asks for them in. A list of files (gtags -f) is often sorted.
    walked = found.split("\n")[:-1]
    names = sorted(walked)
    with open(paths, "w") as f:
        f.write("".join(n + "\n" for n in names))
    walk_paths = os.path.join(work, "WALK")
    with open(walk_paths, "w") as f:
        f.write("".join(n + "\n" for n in walked))
    tags = os.path.join(work, "BENCH.TAGS")
    commands = [
        timing.command("parser", ["bash", "-c", "'%s' '--filter-terminator=%s' < '%s'"
                                  % (parser, TERMINATOR, paths)],
                       "tolvarn-gtags --filter-terminator=… < PATHS"),
        timing.command("walk", ["bash", "-c", "'%s' '--filter-terminator=%s' < '%s'"
                                % (parser, TERMINATOR, walk_paths)],
                       "tolvarn-gtags --filter-terminator=… < WALK"),
        timing.command("tags", [tool, "@" + paths], "TOLVARN_TAGS=BENCH.TAGS tolvarn @PATHS",
                       {"TOLVARN_TAGS": tags}),
        timing.command("tags1", [tool, "@" + paths],
                       "TOLVARN_WORKERS=1 TOLVARN_TAGS=BENCH.TAGS tolvarn @PATHS",
                       {"TOLVARN_TAGS": tags, "TOLVARN_WORKERS": "1"}),
    ]
    print("%d files of %s; medians of %d runs%s" % (len(names), a.tree, a.runs,
          "; pinned with taskset -c " + a.cpus if a.cpus else ""))
    results = timing.round_robin(commands, a.tree, a.runs, a.cpus)
    print("\n| command | wall median (s) | peak memory (MB) | vs the tags file | vs one worker's |")
    print("|---|---:|---:|---:|---:|")
    for c in commands:
        wall, peak = results[c["name"]]
        print("| `%s` | %.3f | %.1f | %.2f | %.2f |" % (c["text"], wall, peak,
              wall / results["tags"][0], wall / results["tags1"][0]))
    ratio = max(results["parser"][0], results["walk"][0]) / results["tags"][0]
    ratio1 = max(results["parser"][0], results["walk"][0]) / results["tags1"][0]
    print("\n- %s: the parser <= 3 x the tags file's time (%.2f x)" % ("PASS" if ratio <= 3 else "FAIL", ratio))
    print("- %s: the parser <= 3 x the tags file's time, one worker (%.2f x)"
          % ("PASS" if ratio1 <= 3 else "FAIL", ratio1))

    if shutil.which("gtags") is None:
        print("\ngtags is not installed: Global not timed")
        return
    conf = os.path.join(work, "gtags.conf")
    with open(conf, "w") as f:
        f.write(open("/etc/gtags/gtags.conf").read() + "\n" + readme_labels(parser) + "\n")
    print("\n| gtags over the same files | wall median (s) | peak memory (MB) | GTAGS (MB) | GRTAGS (MB) |")
    print("|---|---:|---:|---:|---:|")
    for label in ("tolvarn", "new-ctags"):
        walls, peaks, sizes = [], [], (0.0, 0.0)
        for _ in range(a.gtags_runs):
            wall, mb, sizes = gtags_run(label, conf, paths, a.tree, a.cpus, a.ctags_timeout)
            peaks.append(mb)
            if wall is None:
                break
            walls.append(wall)
        shown = "%.2f" % statistics.median(walls) if walls and len(walls) == a.gtags_runs else \
            "did not end in %d s" % a.ctags_timeout
        print("| `gtags --gtagslabel=%s` | %s | %.1f | %.1f | %.1f |" % (label, shown, max(peaks),
              sizes[0], sizes[1]))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
