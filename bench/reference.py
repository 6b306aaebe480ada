"""tolvarn's console output and report for a corpus, kept as reference files and compared byte
for byte, so that a faster build is known to give the very same results."""
import os
import re
import subprocess
import sys

# The second console line carries the memory estimate of the machine the run is on; only its
# figure is masked, so a change in its wording still shows.
CAPACITY = re.compile(rb"\A( *[0-9]+)( functions can be processed with current memory supply\.\r)\Z")


def mask_capacity(console):
    lines = console.split(b"\n")
    if len(lines) > 1:
        lines[1] = CAPACITY.sub(rb"<capacity>\2", lines[1])
    return b"\n".join(lines)


def capture(tool_command, corpus):
    """One run of tolvarn in the corpus directory: its masked console output and its report. The
    old report is removed first so that a run that writes none cannot pass on a stale one."""
    report = os.path.join(corpus["dir"], corpus["report"])
    if os.path.exists(report):
        os.remove(report)
    done = subprocess.run(tool_command["argv"], cwd=corpus["dir"], env=tool_command["env"],
                          capture_output=True)
    if done.returncode != 0 or done.stderr:
        sys.exit("%s exited with status %d%s:\n%s" % (tool_command["text"], done.returncode,
                 " and wrote to stderr" if done.stderr else "", (done.stdout + done.stderr)[-2000:]
                 .decode(errors="replace")))
    if not os.path.exists(report):
        sys.exit("%s wrote no report %s" % (tool_command["text"], corpus["report"]))
    return {"console": mask_capacity(done.stdout), "report": read(report)}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def paths(directory, corpus):
    return {part: os.path.join(directory, "%s.%s" % (corpus["id"], part))
            for part in ("console", "report")}


def save(directory, corpus, captured):
    os.makedirs(directory, exist_ok=True)
    for part, path in paths(directory, corpus).items():
        with open(path, "wb") as f:
            f.write(captured[part])


def _first_difference(got, want):
    """Where two outputs part: the line number and both lines, to start looking from."""
    got_lines, want_lines = got.split(b"\n"), want.split(b"\n")
    for number, (a, b) in enumerate(zip(got_lines, want_lines), 1):
        if a != b:
            return "line %d: got %r, reference %r" % (number, a, b)
    return "got %d lines, reference %d" % (len(got_lines), len(want_lines))


def differences(directory, corpus, captured):
    """A message for each part that differs from its reference file (or has none)."""
    found = []
    for part, path in paths(directory, corpus).items():
        if not os.path.exists(path):
            found.append("%s: no reference file %s" % (part, path))
        elif captured[part] != read(path):
            found.append("%s differs from %s: %s" % (part, path,
                         _first_difference(captured[part], read(path))))
    return found
