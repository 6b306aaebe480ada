// The console of a run: every text the scanner shows, and the write statements that show
// them, each ended by a line end and checked like every other statement.
#pragma once

#include <string_view>

#include "scanner/run_state.h"

namespace ConsoleText {
inline constexpr std::string_view Banner =
    " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder ";
inline constexpr std::string_view Capacity =
    " functions can be processed with current memory supply.";
inline constexpr std::string_view Processing = "* * * Processing file -> ";
inline constexpr std::string_view LinesParsed = "   Lines Parsed = ";
inline constexpr std::string_view TotalLines = "Total Lines Parsed = ";
inline constexpr std::string_view Found = "Functions/Procedures found = ";
inline constexpr std::string_view CouldNotOpen = "Could not open ";
inline constexpr std::string_view Aborted = "Program Aborted";
inline constexpr std::string_view NoSources = "No PRG files found to process, Program aborted";
inline constexpr std::string_view OutOfMemory =
    "Out of memory, Unable to continue process (Too many functions)";
inline constexpr std::string_view ReportFile = "Report file ";
inline constexpr std::string_view IsASource = " is one of the sources, not overwritten";
inline constexpr std::string_view IsTheConsole = " is the console output, not overwritten";
inline constexpr std::string_view IsNoTagsFile = " is no tags file, not overwritten";
// What "tolvarn --help" and "tolvarn --version" print.
inline constexpr std::string_view Usage[] = {
    "Usage: tolvarn [SOURCE | @LISTFILE | \"\"]...",
    "Finds the procedures and functions declared in Clipper and Pascal sources and writes a",
    "report of them ordered by name, named after the first source with the extension FUN.",
    "  tolvarn                   every *.PRG file of the current folder",
    "  tolvarn SOURCE...         the sources named, in order",
    "  tolvarn @LISTFILE         the sources named in LISTFILE, one a line",
    "  tolvarn \"\"                a source read from the standard input",
    "Environment:",
    "  TOLVARN_REPORT=FILE       the report's name",
    "  TOLVARN_TAGS=FILE         a tags file for vi in place of the report",
    "  TOLVARN_ETAGS=FILE        a TAGS file for Emacs in place of the report (or both)",
    "  TOLVARN_WORKERS=N         at most N threads (1: the run's own alone)",
    "Exit status: 0 done, 1 stopped after a message, 255 a keyboard break (143 SIGTERM,",
    "129 SIGHUP), any other: the number of the failure line.",
};
inline constexpr std::string_view Version = "tolvarn 1.2";
}  // namespace ConsoleText

inline void PrintLine(RunState& run, std::string_view first, std::string_view second = {},
                      std::string_view third = {}) {
  TextFile& out = run.Rt.StandardOutput;
  WriteText(run.Rt, out, first);
  WriteText(run.Rt, out, second);
  WriteText(run.Rt, out, third);
  EndLine(run.Rt, out);
  CheckResult(run.Rt, CheckSite::ConsoleLine);
}

// "Could not open NAME", NAME shown as the host shows names.
inline void PrintCouldNotOpen(RunState& run, std::string_view name) {
  char shown[ReportNameText::Capacity];
  PrintLine(run, ConsoleText::CouldNotOpen, run.Rt.Platform->ShownName(name, shown));
}

// "Could not open NAME" and "Program Aborted": a source, a list or the report that the run
// cannot open ends it.
[[noreturn]] inline void StopCouldNotOpen(RunState& run, std::string_view name) {
  PrintCouldNotOpen(run, name);
  PrintLine(run, ConsoleText::Aborted);
  StopProgram(run.Rt, StatusRefused);
}

inline void PrintOutOfMemory(RunState& run) { PrintLine(run, ConsoleText::OutOfMemory); }
