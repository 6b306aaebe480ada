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


def tree(work, synthetic, scale):
    """The tree corpus: the fpc sources, or the generated stand-in with --synthetic. Every source
    ends in .PAS so that one shell glob hands the same files to every peer."""
    if synthetic:
        corpus = _prepare(os.path.join(work, "synthetic-tree"), "synthetic scale=%r" % scale,
                          lambda d: gen_corpus.make_tree(d, scale))
        corpus.update(id="synthetic-tree", about="generated Pascal-like sources")
    else:
        corpus = _prepare(os.path.join(work, "fpc-tree"), "fpc %s %s" % (fpc_corpus.FPC_SOURCE,
                          " ".join(fpc_corpus.EXTENSIONS)), fpc_corpus.make_fpc_tree)
        corpus.update(id="fpc-tree", about="fpc-source-3.2.2 (%s) with CR LF"
                      % " ".join(fpc_corpus.EXTENSIONS))
    corpus.update(dir=os.path.join(work, corpus["id"]), files="*.PAS", argument="@LIST.TXT",
                  report=os.path.splitext(corpus["names"][0])[0] + ".FUN")
    return corpus


def decls(work, count):
    """The declaration corpus: one file of generated declaration lines."""
    directory = os.path.join(work, "decls")
    corpus = _prepare(directory, "decls count=%d" % count,
                      lambda d: gen_corpus.make_decls(os.path.join(d, "DECLS.PRG"), count))
    corpus.update(id="decls", about="generated declaration lines", dir=directory,
                  files="DECLS.PRG", argument="DECLS.PRG", report="DECLS.FUN")
    return corpus
