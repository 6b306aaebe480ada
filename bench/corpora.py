"""Prepares the benchmark corpora in a work directory, or reuses them when an earlier run left
them complete there (a stamp file, written last, says so and describes them)."""
import json
import os
import shutil

import fpc_corpus
import gen_corpus

STAMP = "CORPUS.JSON"


def _prepare(directory, key, make):
    """Returns the corpus description, from the stamp when it names the same recipe, else by
    making the corpus afresh (a half-made directory has no stamp and is remade)."""
    stamp = os.path.join(directory, STAMP)
    if os.path.exists(stamp):
        with open(stamp, encoding="utf-8") as f:
            described = json.load(f)
        if described.get("key") == key:
            return described
    if os.path.exists(directory):
        shutil.rmtree(directory)
    os.makedirs(directory)
    names, size, lines = make(directory)
    described = {"key": key, "names": names, "bytes": size, "lines": lines}
    with open(stamp, "w", encoding="utf-8") as f:
        json.dump(described, f)
    return described


def tree(work, synthetic, scale, crlf=False):
    """The tree corpus: the fpc sources as Debian installs them (LF), or their CR LF copy, with
    the list that find makes; --synthetic: the generated stand-in, flat, with its LIST.TXT."""
    if synthetic:
        corpus = _prepare(os.path.join(work, "synthetic-tree"), "synthetic scale=%r" % scale,
                          lambda d: gen_corpus.make_tree(d, scale))
        corpus.update(id="synthetic-tree", about="generated Pascal-like sources",
                      list="LIST.TXT")
    else:
        name = "fpc-crlf" if crlf else "fpc-tree"
        corpus = _prepare(os.path.join(work, name), "fpc %s %s crlf=%r" % (
            fpc_corpus.FPC_SOURCE, " ".join(fpc_corpus.EXTENSIONS), crlf),
            lambda d: fpc_corpus.make_fpc_tree(d, crlf))
        corpus.update(id=name, about="fpc-source-3.2.2 (%s), %s" % (
            " ".join(fpc_corpus.EXTENSIONS),
            "copied with CR LF line ends" if crlf else "as installed, LF line ends"),
            list=fpc_corpus.LIST)
    corpus.update(dir=os.path.join(work, corpus["id"]), argument="@" + corpus["list"],
                  report=os.path.splitext(corpus["names"][0])[0] + ".FUN")
    return corpus


def many(work, files=80, each=41000):
    """Many files of many declarations each: the shape where the work after the reading
    counts most."""
    directory = os.path.join(work, "many")
    corpus = _prepare(directory, "many files=%d each=%d" % (files, each),
                      lambda d: gen_corpus.make_decl_files(d, files, each))
    corpus.update(id="many", about="generated declaration lines in many files", dir=directory,
                  list="LIST.TXT", argument="@LIST.TXT",
                  report=os.path.splitext(corpus["names"][0])[0] + ".FUN")
    return corpus


def decls(work, count):
    """The declaration corpus: one file of generated declaration lines."""
    directory = os.path.join(work, "decls")
    corpus = _prepare(directory, "decls count=%d" % count,
                      lambda d: gen_corpus.make_decls(os.path.join(d, "DECLS.PRG"), count))
    corpus.update(id="decls", about="generated declaration lines", dir=directory,
                  list=None, argument="DECLS.PRG", report="DECLS.FUN")
    return corpus


def repeat(work, count=1_000_000):
    """A list naming one small source a million times."""
    directory = os.path.join(work, "repeat")
    corpus = _prepare(directory, "repeat count=%d" % count,
                      lambda d: gen_corpus.make_repeat(d, count))
    corpus.update(id="repeat", about="one small source named %s times" % format(count, ","),
                  dir=directory, list="LIST.TXT", argument="@LIST.TXT", report="SMALL.FUN",
                  count=count)
    return corpus
