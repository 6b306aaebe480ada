"""Whole-process timing: the wall time of each command and its peak resident memory from GNU time,
over runs that take the commands in turn so that a slow spell of a shared machine falls on all."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command, cwd, cpus):
    """Wall seconds and peak resident MB of one run; a failing command stops the benchmark with
    its exit status and error output, since its figure would mean nothing."""
    pin = ["taskset", "-c", cpus] if cpus else []
    with tempfile.NamedTemporaryFile(mode="r", prefix="tolvarn-time-") as peak, \
            tempfile.TemporaryFile(mode="w+b") as errors:
        argv = pin + ["/usr/bin/time", "-f", "%M", "-o", peak.name] + command["argv"]
        start = time.perf_counter()
        status = subprocess.run(argv, cwd=cwd, env=command["env"], stdout=subprocess.DEVNULL,
                                stderr=errors).returncode
        wall = time.perf_counter() - start
        if status != 0:
            errors.seek(0)
            sys.exit("failed with exit status %d: %s\n%s" % (status, command["text"],
                     errors.read().decode(errors="replace")[-2000:]))
        # GNU time's %M is in KiB; the pipelines are measured through bash, whose largest
        # process (not their sum) is what %M reports.
        return wall, int(peak.read().split()[-1]) / 1024


def round_robin(commands, cwd, runs, cpus):
    """One warm-up run of each command (it fills the page cache), then run 1 of each, run 2 of
    each, ...; returns the median wall time and the largest peak of every command."""
    for command in commands:
        run_once(command, cwd, cpus)
    walls = {command["name"]: [] for command in commands}
    peaks = {command["name"]: 0.0 for command in commands}
    for _ in range(runs):
        for command in commands:
            wall, peak = run_once(command, cwd, cpus)
            walls[command["name"]].append(wall)
            peaks[command["name"]] = max(peaks[command["name"]], peak)
    return {name: (statistics.median(walls[name]), peaks[name]) for name in walls}


def command(name, argv, text, extra_env=None):
    """A command as the timing takes it: argv to run, and the text shown for it."""
    return {"name": name, "argv": argv, "text": text, "env": dict(os.environ, **(extra_env or {}))}
