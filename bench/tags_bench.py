"""The tags file against the report: tolvarn with TOLVARN_TAGS beside the same run writing its
report, and with TOLVARN_ETAGS (the Emacs TAGS file) beside TOLVARN_TAGS, with threads and on
one worker, and universal-ctags writing its tags file of the same sources where it reads them
(Pascal), each timed in the same rounds; and the memory per tag."""
import os

import timing

# The tags file, which holds every name the code declares, at most this many times the
# report's time over the Free Pascal tree; over a Harbour tree, with its headers and C, at most
# HARBOUR_TARGET times the report's over its .prg files.
TARGET = 1.6
HARBOUR_TARGET = 1.5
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


HARBOUR_KINDS = (".prg", ".ch", ".c")


def harbour_corpus(work, root):
    """Harbour's sources under root (a checkout of its repository) copied to work/harbour:
    their .prg, .ch and .c files, with PRG.LST naming the .prg files and ALL.LST all three, in
    the byte order of their paths."""
    directory = os.path.join(work, "harbour")
    if not os.path.exists(os.path.join(directory, "ALL.LST")):
        paths = []
        for folder, subdirs, files in os.walk(root):
            subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
            for name in files:
                if name.lower().endswith(HARBOUR_KINDS):
                    paths.append(os.path.relpath(os.path.join(folder, name), root))
        paths.sort(key=os.fsencode)
        for path in paths:
            target = os.path.join(directory, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(os.path.join(root, path), "rb") as f, open(target, "wb") as out:
                out.write(f.read())
        with open(os.path.join(directory, "PRG.LST"), "w", encoding="utf-8") as f:
            f.writelines(p + "\n" for p in paths if p.lower().endswith(".prg"))
        with open(os.path.join(directory, "ALL.LST"), "w", encoding="utf-8") as f:
            f.writelines(p + "\n" for p in paths)
    return directory


def harbour_lines(tool, directory, runs, extra_env):
    """The report over the .prg files against the tags file over .prg, .ch and .c, with threads
    and on one worker."""
    commands = []
    for workers in ("", "1"):
        env = dict(extra_env)
        if workers:
            env["TOLVARN_WORKERS"] = workers
        suffix = " W=1" if workers else ""
        prefix = "TOLVARN_WORKERS=1 " if workers else ""
        commands.append(timing.command("report" + suffix, [tool, "@PRG.LST"],
                                       "%stolvarn @PRG.LST" % prefix, env))
        commands.append(timing.command("tags" + suffix, [tool, "@ALL.LST"],
                                       "%sTOLVARN_TAGS=BENCH.TAGS tolvarn @ALL.LST" % prefix,
                                       dict(env, TOLVARN_TAGS="BENCH.TAGS")))
    results = timing.round_robin(commands, directory, runs, None)
    count = _tags_count(os.path.join(directory, "BENCH.TAGS"))
    out = ["| command | wall median (s) | peak memory (MB) | vs the report |", "|---|---:|---:|---:|"]
    for command in commands:
        wall, peak = results[command["name"]]
        base = results["report W=1" if command["name"].endswith("W=1") else "report"][0]
        out.append("| `%s` | %.3f | %.1f | %.2f |" % (command["text"], wall, peak, wall / base))
    out.append("")
    for suffix in ("", " W=1"):
        ratio = results["tags" + suffix][0] / results["report" + suffix][0]
        out.append("- %s: the tags file of .prg, .ch and .c <= %.1f x the report of .prg%s (%.2f x)"
                   % ("PASS" if ratio <= HARBOUR_TARGET else "FAIL", HARBOUR_TARGET,
                      ", one worker" if suffix else "", ratio))
    out.append("- %s tags" % format(count, ","))
    return out
