#!/usr/bin/env python3
"""Where a run's wall time goes, by the system calls that mark its phases.

  bench/phases.py [--runs 9] [--cpus 2-9] [--env NAME=VALUE ...] -- TOOL ARGUMENTS...

Runs the command under `perf record` with the tracepoints of a few system calls (no sampling:
the run is hardly slowed) and prints, as medians over the runs, the seconds from the tool's
start to each mark: the new output file created (every source read, the list sorted), its
`fdatasync` begun (every line written) and ended (the data on the disk), the old file's name
given up (`unlinkat`, which frees its blocks) and the exit. The phases between them are the
reading, the writing, the wait for the disk and the freeing of the old output. Needs perf and
the rights to trace system calls (root, or perf_event_paranoid -1).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

EVENTS = [
    "syscalls:sys_enter_execve",
    "syscalls:sys_exit_openat",
    "syscalls:sys_enter_openat",
    "syscalls:sys_enter_fdatasync",
    "syscalls:sys_exit_fdatasync",
    "syscalls:sys_exit_unlinkat",
    "syscalls:sys_enter_exit_group",
]

MARKS = ["output created", "fdatasync begun", "fdatasync ended", "old output freed", "exit"]


def marks_of(script_text):
    """The marks of one run, from `perf script` lines: TID TIME: EVENT: ARGS."""
    start = None
    found = {}
    pending_open = {}
    for line in script_text.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 3:
            continue
        tid, time, event = parts[0], float(parts[1].rstrip(":")), parts[2].rstrip(":")
        args = parts[3] if len(parts) > 3 else ""
        if event.endswith("sys_enter_execve"):
            start = time  # the last exec is the tool's own (after taskset, env)
            found = {}
        elif start is None:
            continue
        elif event.endswith("sys_enter_openat"):
            pending_open[tid] = "tolvarn-" in args or "O_EXCL" in args
        elif event.endswith("sys_exit_openat"):
            if pending_open.pop(tid, False):
                found.setdefault("output created", time - start)
        elif event.endswith("sys_enter_fdatasync"):
            found.setdefault("fdatasync begun", time - start)
        elif event.endswith("sys_exit_fdatasync"):
            found.setdefault("fdatasync ended", time - start)
        elif event.endswith("sys_exit_unlinkat"):
            found["old output freed"] = time - start
        elif event.endswith("sys_enter_exit_group"):
            found["exit"] = time - start
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--cpus", default=None, help="taskset -c LIST for every run")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the tool")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = [c for c in options.command if c != "--"]
    if not command:
        parser.error("no command")
    environment = dict(os.environ)
    for setting in options.env:
        name, _, value = setting.partition("=")
        environment[name] = value
    if options.cpus:
        command = ["taskset", "-c", options.cpus] + command
    runs = []
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "perf.data")
        for _ in range(options.runs + 1):  # the first warms the page cache
            record = ["perf", "record", "-q", "-o", data]
            for event in EVENTS:
                record += ["-e", event]
            subprocess.run(record + command, env=environment, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            script = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,event,trace"],
                                    capture_output=True, text=True, check=False)
            runs.append(marks_of(script.stdout))
    runs = runs[1:]
    print("| mark | median (s) | of runs |")
    print("|---|---:|---:|")
    for mark in MARKS:
        values = [run[mark] for run in runs if mark in run]
        if values:
            print(f"| {mark} | {statistics.median(values):.3f} | {len(values)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
