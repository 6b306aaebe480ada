"""The Markdown tables of the whole-process benchmark and the speed targets with PASS or FAIL."""
import peers

LABELS = {peers.WC: "`wc -l`", peers.RG: "`rg \\| sort`", peers.GREP: "`grep \\| sort`",
          peers.CTAGS: "`ctags -x`"}


def _label(command):
    if command["name"] in (peers.TOLVARN, peers.TOLVARN_ONE):
        return "`%s`" % command["text"]
    return LABELS[command["name"]]


def _threads_target(results, at_most):
    """Threads against the one-worker run of the same job."""
    if peers.TOLVARN_ONE not in results:
        return []
    ratio = results[peers.TOLVARN][0] / results[peers.TOLVARN_ONE][0]
    return [_target("threads <= %.1f x one worker" % at_most, ratio <= at_most, "%.2f x" % ratio)]


def _table(commands, results, bases):
    """One row per command; a ratio column per base command (its wall time is 1.00)."""
    lines = ["| command | wall median (s) | peak memory (MB) | %s |"
             % " | ".join("vs %s" % title for title, _ in bases),
             "|---|---:|---:|%s" % ("---:|" * len(bases))]
    for command in commands:
        wall, peak = results[command["name"]]
        ratios = " | ".join("%.2f" % (wall / results[base][0]) for _, base in bases)
        lines.append("| %s | %.3f | %.1f | %s |" % (_label(command), wall, peak, ratios))
    return lines


def _target(text, passed, figure):
    return "- %s: %s (%s)" % ("PASS" if passed else "FAIL", text, figure)


def tree_lines(commands, results):
    tool = results[peers.TOLVARN][0]
    to_wc = tool / results[peers.WC][0]
    to_rg = tool / results[peers.RG][0]
    return _table(commands, results, [(LABELS[peers.WC], peers.WC), (LABELS[peers.RG], peers.RG)]) + [
        "",
        _target("tolvarn <= 1.0 x `wc -l`", to_wc <= 1.0, "%.2f x" % to_wc),
        _target("tolvarn <= 0.5 x `rg | sort`", to_rg <= 0.5, "%.2f x" % to_rg),
    ] + _threads_target(results, 1.0)


def decls_lines(commands, results):
    fastest = min((peers.RG, peers.GREP, peers.CTAGS), key=lambda name: results[name][0])
    wall, peak = results[peers.TOLVARN]
    ratio = wall / results[fastest][0]
    title = "the fastest peer (%s)" % LABELS[fastest]
    return _table(commands, results, [(title, fastest)]) + [
        "",
        _target("tolvarn <= 0.4 x the fastest of `rg | sort`, `grep | sort`, `ctags -x`, here %s"
                % LABELS[fastest].replace("\\|", "|"), ratio <= 0.4, "%.2f x" % ratio),
        _target("tolvarn peak memory < 100 MB", peak < 100, "%.1f MB" % peak),
    ] + _threads_target(results, 1.0)


def many_lines(commands, results):
    """Many files of many declarations: the work that follows the reading (making the entries
    in order, the sort, the report) must be shared out too."""
    fastest = min((peers.RG, peers.GREP, peers.CTAGS), key=lambda name: results[name][0])
    title = "the fastest peer (%s)" % LABELS[fastest]
    return _table(commands, results, [(title, fastest), ("one worker", peers.TOLVARN_ONE)]) + [
        ""] + _threads_target(results, 0.5)


def repeat_lines(commands, results):
    """One small source named a million times: the hand-over of each source to the run costs
    the threads more than one worker pays for the whole of it, unless it is cheap."""
    return _table(commands, results, [(LABELS[peers.WC], peers.WC),
                                      ("one worker", peers.TOLVARN_ONE)]) + [
        ""] + _threads_target(results, 1.0)


def command_lines(commands):
    """The exact peer command lines, for whoever wants to repeat one by hand."""
    return ["- %s: `%s`" % (LABELS[command["name"]].replace("\\|", "|"), command["text"])
            for command in commands if command["name"] not in (peers.TOLVARN, peers.TOLVARN_ONE)]
