"""The "tree" corpora from real code: the Pascal sources of Debian's fpc-source-3.2.2 in their own
nested folders, as the package installs them (LF line ends), or as a copy with CR LF line ends,
each with the RAW.LST that `find` makes of them for tolvarn."""
import os
import subprocess

FPC_SOURCE = "/usr/share/fpcsrc/3.2.2"
# .pp, .pas and .inc are every Pascal file of the package (9,197 of them); its other files are
# makefiles. Include files count because most of the run-time library lives in them.
EXTENSIONS = (".pp", ".pas", ".inc")
# The list as a user makes it, in the order sort gives it.
LIST = "RAW.LST"
FIND = ("find . -type f \\( -name '*.pas' -o -name '*.pp' -o -name '*.inc' \\) | LC_ALL=C sort > "
        + LIST)


def source_paths(root=FPC_SOURCE):
    """The sources relative to root, in byte order of their paths."""
    found = []
    for directory, subdirs, files in os.walk(root):
        subdirs.sort()
        for name in files:
            if name.endswith(EXTENSIONS):
                found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found, key=os.fsencode)


def to_crlf(data):
    """LF line ends become CR LF; a line that already ends in CR LF stays as it is."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def make_fpc_tree(directory, crlf=False, root=FPC_SOURCE):
    """Copies the sources into directory under their own paths, as they come or with CR LF line
    ends, and makes RAW.LST there with find. Returns the names listed with the number of bytes
    and lines copied."""
    paths = source_paths(root)
    if not paths:
        raise SystemExit("no Pascal sources under %s" % root)
    total_bytes, total_lines = 0, 0
    for path in paths:
        with open(os.path.join(root, path), "rb") as f:
            data = f.read()
        if crlf:
            data = to_crlf(data)
        target = os.path.join(directory, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        total_bytes += len(data)
        total_lines += data.count(b"\n")
    subprocess.run(["/bin/sh", "-c", FIND], cwd=directory, check=True)
    with open(os.path.join(directory, LIST), "rb") as f:
        names = f.read().decode("utf-8", errors="surrogateescape").splitlines()
    return names, total_bytes, total_lines
