"""The commands measured against each other on a corpus: tolvarn and its peers, each peer at its
fastest settings, all handed the same files: those of the corpus's list, as xargs hands a list
to a program (ctags reads it itself), or the one file of the declaration corpus."""
import shlex

import timing

PATTERN = "^[[:space:]]*(function|func|procedure|proc)[[:space:]]"
# The same rule as a ctags tag: ctags' Pascal parser wants a `;` after a heading and a body
# after that, so on bare declaration lines it tags nothing and its time would be for no work.
CTAGS_RULE = ("/^[[:space:]]*(function|func|procedure|proc)[[:space:]]+([^[:space:](;]+)/\\2/"
              "d,declaration/i")

TOLVARN = "tolvarn"
TOLVARN_ONE = "tolvarn, one worker"
WC = "wc -l"
RG = "rg | sort"
GREP = "grep | sort"
CTAGS = "ctags -x"


def _ctags_options(corpus):
    # Forced to Pascal on both corpora: ctags maps no language to .PRG, nor to the upper-case
    # .PAS of the tree on Linux. LC_ALL=C reaches the sort it runs for the ordered listing.
    options = "--options=NONE -x --language-force=Pascal --kinds-Pascal=fp --sort=foldcase"
    if corpus["id"] == "decls":
        options += " --regex-Pascal=%s" % shlex.quote(CTAGS_RULE)
    return options


def _shell(name, text):
    # pipefail: a failing rg or grep must not hide behind a sort that succeeds.
    return timing.command(name, ["/bin/bash", "-c", "set -o pipefail; " + text], text)


def tool_command(tool, corpus, extra_env):
    prefix = "".join("%s=%s " % item for item in extra_env.items())
    return timing.command(TOLVARN, [tool, corpus["argument"]],
                          "%stolvarn %s" % (prefix, corpus["argument"]), extra_env)


def one_worker_command(tool, corpus, extra_env):
    """The same run on the run's own thread alone: the reference that threads must beat."""
    env = dict(extra_env, TOLVARN_WORKERS="1")
    return timing.command(TOLVARN_ONE, [tool, corpus["argument"]],
                          "TOLVARN_WORKERS=1 tolvarn %s" % corpus["argument"], env)


def peer_commands(corpus):
    if corpus["id"] == "repeat":
        # A million names of one file: what reading them costs, and no more.
        return [_shell(WC, "LC_ALL=C xargs -d '\\n' -a %s wc -l" % corpus["list"])]
    if corpus["list"]:
        each = "xargs -d '\\n' -a %s " % corpus["list"]
        wc, rg, grep = each + "wc -l", each + "rg", each + "grep"
        ctags_files = "-L %s" % corpus["list"]
        files = ""
    else:
        wc, rg, grep, ctags_files = "wc -l", "rg", "grep", ""
        files = " " + corpus["argument"]
    return [
        _shell(WC, "LC_ALL=C %s%s" % (wc, files)),
        _shell(RG, "%s -n -i '%s'%s | LC_ALL=C sort -f" % (rg, PATTERN, files)),
        _shell(GREP, "LC_ALL=C %s -n -i -E '%s'%s | LC_ALL=C sort -f" % (grep, PATTERN, files)),
        _shell(CTAGS, "LC_ALL=C ctags %s %s%s" % (_ctags_options(corpus), ctags_files, files)),
    ]
