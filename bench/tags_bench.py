"""The tags file against the report: tolvarn with TOLVARN_TAGS beside the same run writing its
report, and with TOLVARN_ETAGS (the Emacs TAGS file) beside TOLVARN_TAGS, with threads and on
one worker, and universal-ctags writing its tags file of the same sources where it reads them
(Pascal), each timed in the same rounds; and the memory per tag."""
import os

import timing

TARGET = 1.2  # the tags file at most this many times the report's time
ETAGS_TARGET = 1.2  # the TAGS file at most this many times the tags file's time


def _tags_count(path):
    with open(path, "rb") as f:
        return sum(1 for line in f if not line.startswith(b"!_TAG_"))


def lines(tool, corpus, runs, extra_env):
    tags_path = os.path.join(corpus["dir"], "BENCH.TAGS")
    commands = []
    for workers in ("", "1"):
        env = dict(extra_env)
        if workers:
            env["TOLVARN_WORKERS"] = workers
        suffix = " W=1" if workers else ""
        prefix = "TOLVARN_WORKERS=1 " if workers else ""
        commands.append(timing.command("report" + suffix, [tool, corpus["argument"]],
                                       "%stolvarn %s" % (prefix, corpus["argument"]), env))
        commands.append(timing.command("tags" + suffix, [tool, corpus["argument"]],
                                       "%sTOLVARN_TAGS=BENCH.TAGS tolvarn %s" % (prefix, corpus["argument"]),
                                       dict(env, TOLVARN_TAGS="BENCH.TAGS")))
        commands.append(timing.command("etags" + suffix, [tool, corpus["argument"]],
                                       "%sTOLVARN_ETAGS=BENCH.ETAGS tolvarn %s" % (prefix, corpus["argument"]),
                                       dict(env, TOLVARN_ETAGS="BENCH.ETAGS")))
    if corpus["list"]:
        text = ("ctags --options=NONE --languages=Pascal --langmap=Pascal:+.pp.inc -f CTAGS.TAGS -L %s"
                % corpus["list"])
        commands.append(timing.command("ctags", ["/bin/sh", "-c", text + " 2>/dev/null"], text))
    results = timing.round_robin(commands, corpus["dir"], runs, None)
    count = _tags_count(tags_path)
    out = ["| command | wall median (s) | peak memory (MB) | vs the report |", "|---|---:|---:|---:|"]
    for command in commands:
        wall, peak = results[command["name"]]
        base = results["report W=1" if command["name"].endswith("W=1") else "report"][0]
        out.append("| `%s` | %.3f | %.1f | %.2f |" % (command["text"], wall, peak, wall / base))
    out.append("")
    for suffix in ("", " W=1"):
        ratio = results["tags" + suffix][0] / results["report" + suffix][0]
        out.append("- %s: the tags file <= %.1f x the report's time%s (%.2f x)"
                   % ("PASS" if ratio <= TARGET else "FAIL", TARGET,
                      ", one worker" if suffix else "", ratio))
        ratio = results["etags" + suffix][0] / results["tags" + suffix][0]
        out.append("- %s: the TAGS file <= %.1f x the tags file's time%s (%.2f x)"
                   % ("PASS" if ratio <= ETAGS_TARGET else "FAIL", ETAGS_TARGET,
                      ", one worker" if suffix else "", ratio))
    peak = results["tags W=1"][1]
    out.append("- %s tags; peak memory of one worker %.1f MB, %.0f bytes a tag"
               % (format(count, ","), peak, peak * 1024 * 1024 / max(count, 1)))
    return out
