#!/usr/bin/env python3
"""Whole-process benchmark against the best peers: builds the release binary into build-bench/
(or measures --tool), prepares the corpora and prints for each a Markdown table of wall-time
medians, peak memory and ratios of tolvarn beside `wc -l`, `rg | sort`, `grep | sort` and
`ctags -x`, then the speed targets with PASS or FAIL.

  bench/run_bench.py [--runs 5] [--only tree|crlf|decls|many|repeat] [--keep DIR] [--cpus 0,1]
                     [--env NAME=VALUE ...] [--tool PATH]
                     [--check-against DIR | --save-reference DIR]
                     [--synthetic [--scale 1.0]] [--count 1000000]

Corpus "repeat": a list naming one small source 1,000,000 times, the cost of a source itself.
Corpus "tree": the Pascal sources of fpc-source-3.2.2 (.pp .pas .inc, 9,197 files) as Debian
installs them, in their nested folders with LF line ends, named by the RAW.LST that find makes;
corpus "crlf": the same tree copied with CR LF line ends; --synthetic generates a flat stand-in of
9,000 files for both instead. Corpus "decls": one file of 1,000,000 declaration lines; corpus
"many": 80 files of 41,000 declaration lines each, named by LIST.TXT. Every corpus is timed with
threads (as the environment leaves them) and with TOLVARN_WORKERS=1. Every command runs
once to warm the page cache, then the commands take turns for --runs rounds. The exit status is
non-zero when a command fails or tolvarn's console output or report differs from the reference.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The helper modules beside this script are loaded from source; no __pycache__ in the tree.
sys.dont_write_bytecode = True

import bench_packages
import bench_tables
import corpora
import machine
import peers
import reference
import scaling
import tags_bench
import timing

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def note(text):
    print(text, file=sys.stderr, flush=True)


def build():
    out = os.path.join(ROOT, "build-bench")
    for step in (["cmake", "-S", ROOT, "-B", out, "-DCMAKE_BUILD_TYPE=Release", "-DTOLVARN_TESTS=OFF"],
                 ["cmake", "--build", out, "-j", "--target", "tolvarn"]):
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("build failed: %s\n%s%s" % (" ".join(step), done.stdout[-3000:],
                                                done.stderr[-3000:]))
    commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    return os.path.join(out, "tolvarn"), "built from %s" % (commit or "an unknown commit")


def parse_env(items):
    pairs = {}
    for item in items:
        name, equals, value = item.partition("=")
        if not equals or not name:
            sys.exit("--env wants NAME=VALUE, not %r" % item)
        pairs[name] = value
    return pairs


def verify(tool_command, corpus, args):
    """Runs tolvarn once outside the timing for its output; saves it or compares it with the
    reference. Returns the captured output and a sentence on what was done with it."""
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    captured = reference.capture(dict(tool_command, argv=pin + tool_command["argv"]), corpus)
    if args.save_reference:
        reference.save(args.save_reference, corpus, captured)
        return captured, "Console output and report saved as references in %s." % args.save_reference
    if args.check_against:
        found = reference.differences(args.check_against, corpus, captured)
        if found:
            sys.exit("tolvarn's output on %s differs from the reference:\n  %s"
                     % (corpus["id"], "\n  ".join(found)))
        return captured, "Console output and report equal to the references in %s." % args.check_against
    return captured, "Output not compared with a reference (--check-against DIR)."


def bench_corpus(corpus, tool, args, extra_env):
    tool_command = peers.tool_command(tool, corpus, extra_env)
    commands = [tool_command]
    if "TOLVARN_WORKERS" not in extra_env:
        commands.append(peers.one_worker_command(tool, corpus, extra_env))
    commands += peers.peer_commands(corpus)
    captured, outcome = verify(tool_command, corpus, args)
    note("timing %s: a warm-up and %d timed runs of %d commands"
         % (corpus["id"], args.runs, len(commands)))
    results = timing.round_robin(commands, corpus["dir"], args.runs, args.cpus)
    # The last timed run left its report behind; it must match the checked one, or tolvarn's
    # output varies from run to run.
    if reference.read(os.path.join(corpus["dir"], corpus["report"])) != captured["report"]:
        sys.exit("tolvarn's report on %s differs between runs" % corpus["id"])
    if corpus["id"] == "decls":
        heading = "### One file of %s declaration lines (%.1f MB); medians of %d runs" % (
            format(corpus["lines"], ","), corpus["bytes"] / 1e6, args.runs)
        table = bench_tables.decls_lines(commands, results)
    elif corpus["id"] == "repeat":
        heading = "### A list naming one small source %s times (%.1f MB in all); medians of %d runs" % (
            format(corpus["count"], ","), corpus["bytes"] / 1e6, args.runs)
        table = bench_tables.repeat_lines(commands, results)
    elif corpus["id"] == "many":
        heading = "### %s files of %s declaration lines each (%s, %.1f MB); medians of %d runs" % (
            len(corpus["names"]), format(corpus["lines"] // len(corpus["names"]), ","),
            format(corpus["lines"], ","), corpus["bytes"] / 1e6, args.runs)
        table = bench_tables.many_lines(commands, results)
    else:
        heading = "### Tree: %s files of %s, %.1f MB, %s lines; medians of %d runs" % (
            format(len(corpus["names"]), ","), corpus["about"], corpus["bytes"] / 1e6,
            format(corpus["lines"], ","), args.runs)
        table = bench_tables.tree_lines(commands, results)
    print("\n".join(["", heading, ""] + table + ["", outcome, "", "Peers:"]
                    + bench_tables.command_lines(commands)), flush=True)
    if corpus["id"] in ("fpc-tree", "decls"):
        note("timing the tags file on %s against the report" % corpus["id"])
        print("\n".join(["", "#### %s: the tags file against the report, medians of %d runs"
                          % (corpus["id"], args.runs), ""]
                         + tags_bench.lines(tool, corpus, args.runs, extra_env)), flush=True)
    if corpus["id"] in ("fpc-tree", "fpc-crlf") and not args.cpus:
        note("timing %s against wc -l on 2, 4, 8 and all processors" % corpus["id"])
        print("\n".join(["", "#### %s: threads against the cost of reading it, medians of %d runs"
                          % (corpus["id"], args.runs), ""]
                         + scaling.lines(tool, corpus, args.runs, extra_env)), flush=True)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each command (default 5)")
    parser.add_argument("--only", choices=["tree", "crlf", "decls", "many", "repeat"],
                        help="measure one corpus only")
    parser.add_argument("--keep", metavar="DIR", help="prepare the corpora into DIR and reuse them")
    parser.add_argument("--cpus", metavar="LIST", help="run every command under taskset -c LIST")
    parser.add_argument("--env", metavar="NAME=VALUE", action="append", default=[],
                        help="set for tolvarn only (repeatable), e.g. TOLVARN_WORKERS=1")
    parser.add_argument("--tool", metavar="PATH", help="measure this binary instead of building one")
    parser.add_argument("--harbour", metavar="DIR",
                        help="also time the tags file of a checkout of Harbour's sources at DIR "
                             "against the report of its .prg files")
    checks = parser.add_mutually_exclusive_group()
    checks.add_argument("--check-against", metavar="DIR",
                        help="compare tolvarn's output with the references in DIR")
    checks.add_argument("--save-reference", metavar="DIR",
                        help="write tolvarn's output into DIR as references")
    parser.add_argument("--synthetic", action="store_true",
                        help="a generated tree instead of the fpc sources")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="size of the generated tree (default 1.0)")
    parser.add_argument("--count", type=int, default=1_000_000,
                        help="declaration lines (default 1000000)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    return args


def main():
    args = parse_args()
    extra_env = parse_env(args.env)
    wanted = ["ripgrep", "universal-ctags", "time"] + (["util-linux"] if args.cpus else [])
    if args.only in (None, "tree", "crlf") and not args.synthetic:
        wanted.append("fpc-source-3.2.2")
    bench_packages.ensure(wanted)
    if args.tool:
        tool, origin = os.path.abspath(args.tool), "given with --tool"
        if not os.access(tool, os.X_OK):
            sys.exit("not an executable: %s" % tool)
    else:
        note("building tolvarn into build-bench/")
        tool, origin = build()

    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="tolvarn-bench-")
    try:
        chosen = []
        if args.only in (None, "tree"):
            note("preparing the tree corpus in %s" % work)
            chosen.append(corpora.tree(work, args.synthetic, args.scale))
        if args.only in (None, "crlf") and not args.synthetic:
            note("preparing the CR LF copy of the tree in %s" % work)
            chosen.append(corpora.tree(work, args.synthetic, args.scale, crlf=True))
        if args.only in (None, "decls"):
            note("preparing the declaration corpus in %s" % work)
            chosen.append(corpora.decls(work, args.count))
        if args.only in (None, "many"):
            note("preparing the corpus of many declaration files in %s" % work)
            chosen.append(corpora.many(work))
        if args.only in (None, "repeat"):
            note("preparing the list of one small source named a million times in %s" % work)
            chosen.append(corpora.repeat(work))
        print(machine.describe(args.cpus))
        print("tolvarn: %s (%s)%s; page cache warm" % (tool, origin, "".join(
            ", with %s=%s" % item for item in extra_env.items())), flush=True)
        for corpus in chosen:
            bench_corpus(corpus, tool, args, extra_env)
        if args.harbour:
            note("copying Harbour's sources from %s into %s" % (args.harbour, work))
            directory = tags_bench.harbour_corpus(work, os.path.abspath(args.harbour))
            print("\n".join(["", "#### Harbour's sources: the tags file of .prg, .ch and .c "
                              "against the report of .prg, medians of %d runs" % args.runs, ""]
                             + tags_bench.harbour_lines(tool, directory, args.runs, extra_env)),
                  flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
