"""Threads against the cost of reading the tree: tolvarn with the processors it is given, and
`xargs -0 -P N -n 300 wc -l` on the same processors (taskset), for N = all, 8, 4 and 2, each
pair timed in the same rounds; and the one-worker run against a serial `wc -l`."""
import os

import timing

TARGET_PARALLEL = 2.0  # tolvarn at most this many times the parallel wc -l
TARGET_SERIAL = 1.0    # one worker at most this many times the serial wc -l


def _nul_list(corpus):
    """The corpus's list with NUL ends, which xargs -0 takes (a name may hold anything)."""
    path = os.path.join(corpus["dir"], corpus["list"] + "0")
    with open(os.path.join(corpus["dir"], corpus["list"]), "rb") as f:
        names = f.read().split(b"\n")
    with open(path, "wb") as f:
        f.write(b"".join(name + b"\0" for name in names if name))
    return os.path.basename(path)


def _cpu_sets():
    cpus = sorted(os.sched_getaffinity(0))
    sets = [("all (%d)" % len(cpus), cpus)]
    for n in (8, 4, 2):
        if n < len(cpus):
            sets.append((str(n), cpus[:n]))
    return sets


def _time_pair(commands, cwd, runs, cpus):
    """Round robin of the commands on CPUS (a list): medians."""
    return timing.round_robin(commands, cwd, runs, ",".join(str(c) for c in cpus))


def lines(tool, corpus, runs, extra_env):
    nul = _nul_list(corpus)
    env = dict(extra_env)
    tool_text = "tolvarn %s" % corpus["argument"]
    out = ["| processors | tolvarn (s) | `xargs -0 -P N -n 300 wc -l` (s) | ratio |",
           "|---|---:|---:|---:|"]
    targets = []
    for label, cpus in _cpu_sets():
        n = len(cpus)
        commands = [
            timing.command("tolvarn", [tool, corpus["argument"]], tool_text, env),
            timing.command("wc", ["/bin/sh", "-c",
                                  "LC_ALL=C xargs -0 -P %d -n 300 wc -l < %s > /dev/null" % (n, nul)],
                           "xargs -0 -P %d -n 300 wc -l" % n),
        ]
        results = _time_pair(commands, corpus["dir"], runs, cpus)
        ratio = results["tolvarn"][0] / results["wc"][0]
        out.append("| %s | %.3f | %.3f | %.2f |" % (label, results["tolvarn"][0], results["wc"][0], ratio))
        targets.append(("tolvarn <= %.1f x the parallel `wc -l` on %s processors" % (TARGET_PARALLEL, label),
                        ratio <= TARGET_PARALLEL, "%.2f x" % ratio))
    commands = [
        timing.command("one", [tool, corpus["argument"]], "TOLVARN_WORKERS=1 " + tool_text,
                       dict(env, TOLVARN_WORKERS="1")),
        timing.command("wc1", ["/bin/sh", "-c", "LC_ALL=C xargs -0 wc -l < %s > /dev/null" % nul],
                       "xargs -0 wc -l"),
    ]
    results = timing.round_robin(commands, corpus["dir"], runs, None)
    ratio = results["one"][0] / results["wc1"][0]
    out += ["", "| one worker | `TOLVARN_WORKERS=1 tolvarn` (s) | serial `xargs -0 wc -l` (s) | ratio |",
            "|---|---:|---:|---:|",
            "| | %.3f | %.3f | %.2f |" % (results["one"][0], results["wc1"][0], ratio)]
    targets.append(("one worker <= %.1f x the serial `wc -l`" % TARGET_SERIAL, ratio <= TARGET_SERIAL,
                    "%.2f x" % ratio))
    out.append("")
    for text, passed, figure in targets:
        out.append("- %s: %s (%s)" % ("PASS" if passed else "FAIL", text, figure))
    return out
