"""The "tree" corpus from real code: the Pascal sources of Debian's fpc-source-3.2.2, copied with
CR LF line ends under short flat names, with the LIST.TXT that names them for tolvarn."""
import os

FPC_SOURCE = "/usr/share/fpcsrc/3.2.2"
# .pp, .pas and .inc are every Pascal file of the package (9,197 of them); its other files are
# makefiles. Include files count because most of the run-time library lives in them.
EXTENSIONS = (".pp", ".pas", ".inc")


def source_paths(root=FPC_SOURCE):
    """The sources relative to root, in byte order of their paths so that every machine numbers
    them alike."""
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


def make_fpc_tree(directory, root=FPC_SOURCE):
    """Writes P0000.PAS, P0001.PAS, ... (the list file keeps only 33 characters of an entry, so
    the original paths cannot be used), LIST.TXT, and SOURCES.MAP to trace a name back to its
    original. Returns the names with the number of bytes and lines written."""
    paths = source_paths(root)
    if not paths:
        raise SystemExit("no Pascal sources under %s" % root)
    os.makedirs(directory, exist_ok=True)
    names, total_bytes, total_lines = [], 0, 0
    for number, path in enumerate(paths):
        name = "P%04d.PAS" % number
        with open(os.path.join(root, path), "rb") as f:
            data = to_crlf(f.read())
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
        names.append(name)
        total_bytes += len(data)
        total_lines += data.count(b"\n")
    with open(os.path.join(directory, "LIST.TXT"), "wb") as f:
        f.write(("\r\n".join(names) + "\r\n").encode("ascii"))
    with open(os.path.join(directory, "SOURCES.MAP"), "w", encoding="utf-8") as f:
        f.writelines("%s %s\n" % (name, path) for name, path in zip(names, paths))
    return names, total_bytes, total_lines
