#!/usr/bin/env python3
"""Deterministic inputs for the whole-process benchmarks, in DOS text format.

  gen_corpus.py fpc DIR    the Pascal sources of fpc-source-3.2.2 in their folders, and DIR/RAW.LST
  gen_corpus.py tree DIR   about 200 MB of Pascal-like sources in 9,000 files, and DIR/LIST.TXT
  gen_corpus.py decls FILE one file of 1,000,000 declaration lines with random names

Options: --scale F shrinks or grows the tree (0.1 gives about 20 MB); --count N sets the number
of declaration lines. The same arguments always give the same bytes.
"""
import argparse
import os
import random
import sys

# The helper modules beside this script are loaded from source; no __pycache__ in the tree.
sys.dont_write_bytecode = True

import fpc_corpus

KEYWORDS = ["function", "procedure", "FUNCTION", "PROCEDURE", "Function", "Procedure", "func", "proc"]
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
NAME_CHARS = LETTERS + "0123456789_"


def random_name(rng):
    return rng.choice(LETTERS) + "".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(3, 17)))


def other_case(name, rng):
    swapped = name.swapcase()
    return swapped if swapped != name else name.upper()


def body_lines(rng):
    """A pool of ordinary lines averaging about 40 bytes with their CR LF."""
    words = ["begin", "end;", "if", "then", "else", "while", "do", "repeat", "until", "var",
             "Result", ":=", "Count", "Index", "Value", "+", "-", "*", "1", "0", "nil", "not",
             "and", "or", "WriteLn(", "'text'", ");", "Inc(I);", "{ note }", "// comment"]
    pool = []
    for _ in range(4000):
        indent = " " * rng.choice([0, 2, 2, 4, 4, 6, 8])
        text = " ".join(rng.choice(words) for _ in range(rng.randint(2, 8)))
        pool.append(indent + text)
    return pool


def make_tree(directory, scale):
    rng = random.Random(20261222)
    os.makedirs(directory, exist_ok=True)
    pool = body_lines(rng)
    files = max(1, int(9000 * scale))
    target = int(200_000_000 * scale)
    per_file = target // files
    names, total_bytes, total_lines = [], 0, 0
    for number in range(files):
        name = "U%05d.PAS" % number
        names.append(name)
        out = []
        size = 0
        while size < per_file:
            roll = rng.random()
            if roll < 0.07:
                indent = "  " if rng.random() < 0.5 else ""
                line = "%s%s %s(A: Integer): Integer;" % (indent, rng.choice(KEYWORDS), random_name(rng))
            elif roll < 0.09:
                length = 6000 if rng.random() < 0.01 else rng.randint(134, 400)
                line = ("{ " + "x" * length)[:length]
            else:
                line = rng.choice(pool)
            out.append(line)
            size += len(line) + 2
        with open(os.path.join(directory, name), "wb") as f:
            f.write(("\r\n".join(out) + "\r\n").encode("ascii"))
        total_bytes += size
        total_lines += len(out)
    # LF line ends, which tolvarn reads as it reads CR LF, and xargs hands the peers.
    with open(os.path.join(directory, "LIST.TXT"), "wb") as f:
        f.write(("\n".join(names) + "\n").encode("ascii"))
    return names, total_bytes, total_lines


def make_decls(path, count):
    rng = random.Random(19990101)
    seen = []
    out = []
    for _ in range(count):
        if seen and rng.random() < 0.02:
            name = other_case(rng.choice(seen), rng)
        else:
            name = random_name(rng)
            seen.append(name)
        out.append("%s %s(X)" % (rng.choice(KEYWORDS), name))
    data = ("\r\n".join(out) + "\r\n").encode("ascii")
    with open(path, "wb") as f:
        f.write(data)
    return [os.path.basename(path)], len(data), count


def make_decl_files(directory, files, each):
    """Files of declaration lines only, as Pascal headings with argument lists, and LIST.TXT."""
    rng = random.Random(20261224)
    os.makedirs(directory, exist_ok=True)
    names, total_bytes = [], 0
    for number in range(files):
        name = "M%02d.PAS" % number
        out = ["%s%s %s(A, B: Integer);" % ("  " if rng.random() < 0.3 else "", rng.choice(KEYWORDS),
                                             random_name(rng)) for _ in range(each)]
        data = ("\r\n".join(out) + "\r\n").encode("ascii")
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
        names.append(name)
        total_bytes += len(data)
    # LF line ends, which tolvarn reads as it reads CR LF, and xargs hands the peers.
    with open(os.path.join(directory, "LIST.TXT"), "wb") as f:
        f.write(("\n".join(names) + "\n").encode("ascii"))
    return names, total_bytes, files * each


# One small source, as a Clipper program's helpers often are: a few procedures and functions.
SMALL_SOURCE = (
    "* Helpers of the sample\r\n"
    "PROCEDURE Init\r\n"
    "   SET DATE BRITISH\r\n"
    "RETURN\r\n"
    "\r\n"
    "FUNCTION Trim2( cText )\r\n"
    "RETURN AllTrim( cText )\r\n")


def make_repeat(directory, count):
    """SMALL.PRG and LIST.TXT naming it Count times: the cost of a source itself, the
    hand-over of each to the run, with next to nothing to read."""
    os.makedirs(directory, exist_ok=True)
    data = SMALL_SOURCE.encode("ascii")
    with open(os.path.join(directory, "SMALL.PRG"), "wb") as f:
        f.write(data)
    with open(os.path.join(directory, "LIST.TXT"), "wb") as f:
        f.write(b"SMALL.PRG\n" * count)
    return ["SMALL.PRG"], len(data) * count, SMALL_SOURCE.count("\r\n") * count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["fpc", "tree", "decls"])
    parser.add_argument("path")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--count", type=int, default=1_000_000)
    args = parser.parse_args()
    if args.kind == "fpc":
        fpc_corpus.make_fpc_tree(args.path)
    elif args.kind == "tree":
        make_tree(args.path, args.scale)
    else:
        make_decls(args.path, args.count)


if __name__ == "__main__":
    main()
