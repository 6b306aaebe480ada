// The cross-reference report: its bytes, the order of its lines, its name, when it cannot or
// must not be written, and numbers beyond the old 16-bit and five-digit limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/source_text.h"
#include "tests/windows_skip.h"

namespace {

TEST(ReportTest, TwoSourceExample) {
  Sandbox box;
  WriteFile(box, "MAIN.PRG", NumberedSource(20, {{3, "PROCEDURE Init"}, {12, "FUNCTION Main"}}));
  WriteFile(box, "UTIL.PRG", NumberedSource(150, {{140, "FUNCTION OpenDbf"}}));
  WriteFile(box, "SOURCES.LST", DosText({"MAIN.PRG", "UTIL.PRG"}));
  RunResult run = RunTool(box, WithArgs({"@SOURCES.LST"}));
  ExpectRun(run, Head() + Progress("Main.prg", 20) + Progress("Util.prg", 150) + Totals(170, 3), 0);
  EXPECT_EQ(ReadFile(box, "MAIN.FUN"),
            "  ***** Function/Procedure XREF *****\r\n"
            " \r\n"
            "Init                  Main.prg          3  P\r\n"
            "Main                  Main.prg         12  F\r\n"
            "OpenDbf               Util.prg        140  F\r\n");
  EXPECT_EQ(ListDir(box),
            (std::vector<std::string>{"MAIN.FUN", "MAIN.PRG", "SOURCES.LST", "UTIL.PRG"}));
}

TEST(ReportTest, NoDeclarationsGivesTheHeadingsOnly) {
  Sandbox box;
  WriteFile(box, "EMPTY.PRG", DosText({"* STATIC FUNCTION Hidden", "functions x", "RETURN"}));
  ExpectRun(RunTool(box, WithArgs({"EMPTY.PRG"})),
            Head() + Progress("Empty.prg", 3) + Totals(3, 0), 0);
  EXPECT_EQ(ReadFile(box, "EMPTY.FUN"), "  ***** Function/Procedure XREF *****\r\n \r\n");
}

TEST(ReportTest, Order) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the source, one declaration a line
    std::vector<std::string> names;  // the report's names, top to bottom
    std::vector<int> lineNumbers;
  };
  const Case cases[] = {
      {"equal names keep the order found", {"PROCEDURE Init", "FUNCTION INIT", "proc init"},
       {"Init", "INIT", "init"}, {1, 2, 3}},
      {"a prefix is less", {"FUNCTION Beta", "FUNCTION alpha2", "FUNCTION Alpha"},
       {"Alpha", "alpha2", "Beta"}, {3, 2, 1}},
      {"underscore between digits and letters",
       {"FUNC Zed", "FUNC _under", "FUNC 9nine", "FUNC abc", "FUNC Under"},
       {"9nine", "_under", "abc", "Under", "Zed"}, {3, 2, 4, 5, 1}},
      {"an empty name first", {"FUNCTION Zeta", "PROC", "PROC   ", "FUNCTION A"},
       {"", "", "A", "Zeta"}, {2, 3, 4, 1}},
      {"capital A with diaeresis orders as the small one",
       {"FUNCTION \x85x", "FUNCTION \x8e" "b", "FUNCTION \x84" "a", "FUNCTION Zed"},
       {"Zed", "\x84" "a", "\x8e" "b", "\x85x"}, {4, 3, 2, 1}},
      {"names equal once cut to 20 keep the order found",
       {"FUNCTION LongNameNumberOne_XY_B", "FUNCTION LongNameNumberOne_XY_A",
        "FUNCTION LongNameNumber"},
       {"LongNameNumber", "LongNameNumberOne_XY", "LongNameNumberOne_XY"}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteFile(box, "S.PRG", DosText(c.lines));
    const size_t count = c.lines.size();
    ExpectRun(RunTool(box, WithArgs({"S.PRG"})),
              Head() + Progress("S.prg", count) + Totals(count, count), 0);
    std::string report(ReportHeadings);
    for (size_t i = 0; i < c.names.size(); ++i) {
      const std::string& line = c.lines[static_cast<size_t>(c.lineNumbers[i] - 1)];
      char kind = line[0] == 'P' || line[0] == 'p' ? 'P' : 'F';
      report += ReportLine(c.names[i], "S.prg", static_cast<uint64_t>(c.lineNumbers[i]), kind);
    }
    EXPECT_EQ(ReadFile(box, "S.FUN"), report);
  }
}

TEST(ReportTest, NameOfTheReport) {
  struct Case {
    std::string source;  // the argument; a "/" makes the file inside a directory
    std::string dir;     // that directory, or empty
    std::string display;
    std::string report;
    const char* onWindows = nullptr;  // why the case is left out there
  };
  // The slash and the backslash separate directories in a report name; on this host the
  // backslash is an ordinary character of a file name. The name is kept whole.
  const std::string long33 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
  const Case cases[] = {
      {"MAIN", "", "Main", "MAIN.FUN"},
      {"MAIN.PRG", "", "Main.prg", "MAIN.FUN"},
      {"MAIN.", "", "Main.", "MAIN.FUN", WindowsDropsTrailingSpacesAndDots},
      {"main.prg", "", "Main.prg", "main.FUN"},
      {"A.B.PRG", "", "A.b.prg", "A.B.FUN"},
      {".PRG", "", ".prg", ".FUN"},
      {"SUB.DIR\\MAIN.PRG", "", "Sub.dir\\main.prg", "SUB.DIR\\MAIN.FUN",
       BackslashSeparatesDirectoriesOnWindows},
      {"SUB.D\\MAIN", "", "Sub.d\\main", "SUB.D\\MAIN.FUN", BackslashSeparatesDirectoriesOnWindows},
      {"sub.d/x", "sub.d", "Sub.d/x", "sub.d/x.FUN"},
      {"v1.0/A", "v1.0", "V1.0/a", "v1.0/A.FUN"},
      {"sub/A.PRG", "sub", "Sub/a.prg", "sub/A.FUN"},
      {long33, "", "Abcdefghijklmnopqrstuvwxyz0123456", long33 + ".FUN"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "", "Abcdefghijklmnopqrstuvwxyz0123",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123.FUN"},
      // A dotted folder far from the file's own name: the report still lands beside it.
      {"a.d/" + std::string(70, 'x') + "/MAIN", "a.d/" + std::string(70, 'x'),
       "A.d/" + std::string(70, 'x') + "/main", "a.d/" + std::string(70, 'x') + "/MAIN.FUN"},
  };
  for (const Case& c : cases) {
    if (SkipCaseOnWindows(c.source, c.onWindows)) continue;
    SCOPED_TRACE(c.source);
    Sandbox box;
    if (!c.dir.empty()) MakeDirs(box, c.dir);
    WriteFile(box, c.source, DosText({"PROC P"}));
    RunResult run = RunTool(box, WithArgs({c.source}));
    ExpectRun(run, Head() + Progress(c.display, 1) + Totals(1, 1), 0);
    ASSERT_TRUE(Exists(box, c.report));
    // The report's file column shows the display name whole.
    EXPECT_EQ(ReadFile(box, c.report), ReportOf({ReportLine("P", c.display, 1, 'P')}));
    // Nothing else was created.
    std::vector<std::string> expected{c.dir.empty() ? c.source : c.dir.substr(0, c.dir.find('/'))};
    if (c.report.find('/') == std::string::npos) expected.push_back(c.report);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(box), expected);
  }
}

TEST(ReportTest, NamedAfterTheFirstListEntryWithItsDirectory) {
  Sandbox box;
  MakeDir(box, "sub.d");
  WriteFile(box, "sub.d/UTIL.PRG", DosText({"FUNCTION OpenDbf"}));
  WriteFile(box, "MAIN.PRG", DosText({"FUNCTION Main"}));
  WriteFile(box, "ALL.LST", DosText({"sub.d/UTIL.PRG", "MAIN.PRG"}));
  RunResult run = RunTool(box, WithArgs({"@ALL.LST"}));
  ExpectRun(run, Head() + Progress("Sub.d/util.prg", 1) + Progress("Main.prg", 1) + Totals(2, 2),
            0);
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"ALL.LST", "MAIN.PRG", "sub.d"}));
  EXPECT_EQ(ListDir(box, "sub.d"), (std::vector<std::string>{"UTIL.FUN", "UTIL.PRG"}));
  // The file column is as wide as the widest name, so that every row's columns line up.
  EXPECT_EQ(ReadFile(box, "sub.d/UTIL.FUN"),
            ReportOf({"Main                  Main.prg            1  F\r\n",
                      "OpenDbf               Sub.d/util.prg      1  F\r\n"}));
}

TEST(ReportTest, ExistingReportIsReplaced) {
  Sandbox box;
  WriteFile(box, "MAIN.PRG", DosText({"FUNCTION Main"}));
  WriteFile(box, "MAIN.FUN", std::string(500, 'z'));
  ExpectRun(RunTool(box, WithArgs({"MAIN.PRG"})),
            Head() + Progress("Main.prg", 1) + Totals(1, 1), 0);
  EXPECT_EQ(ReadFile(box, "MAIN.FUN"), ReportOf({ReportLine("Main", "Main.prg", 1, 'F')}));
}

TEST(ReportTest, ReportThatCannotBeCreated) {
  Sandbox box;
  WriteFile(box, "X.PRG", DosText({"FUNCTION F", "PROC P"}));
  MakeDir(box, "X.FUN");
  // All sources are read first; then neither a report nor the totals.
  ExpectRun(RunTool(box, WithArgs({"X.PRG"})), Head() + Progress("X.prg", 2) + Aborted("X.FUN"), 1);
  EXPECT_EQ(ListDir(box, "X.FUN"), std::vector<std::string>{});
}

// The report must never overwrite a file the run has read.
TEST(ReportTest, RefusedWhenItWouldOverwriteAnInput) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string console;  // after the banner and the capacity line, up to the refusal
    std::string report;
    std::string stdinFile;  // a sandbox file as standard input, or empty
  };
  const std::string long33 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
  const Case cases[] = {
      {"the source itself", {"NOTES.FUN"}, Progress("Notes.fun", 1), "NOTES.FUN", ""},
      {"the list file", {"@A.FUN"}, Progress("A.prg", 1), "A.FUN", ""},
      {"a later source", {"@L.LST"}, Progress("A.prg", 1) + Progress("A.fun", 1), "A.FUN", ""},
      {"a hard link to the source", {"LINKED.PRG"}, Progress("Linked.prg", 1), "LINKED.FUN", ""},
      {"the standard input", {""}, Progress("", 1), ".FUN", ".FUN"},
      {"the list on the standard input", {"@"}, Progress("A.prg", 1), "A.FUN", "A.FUN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const std::string keep = DosText({"FUNCTION Keep"});
    for (const std::string& name : {std::string("NOTES.FUN"), long33, std::string(".FUN")})
      WriteFile(box, name, keep);
    WriteFile(box, "A.PRG", DosText({"FUNCTION A"}));
    WriteFile(box, "A.FUN", DosText({"A.PRG"}));
    WriteFile(box, "L.LST", DosText({"A.PRG", "A.FUN"}));
    WriteFile(box, "LINKED.PRG", keep);
    ASSERT_EQ(::link(box.Path("LINKED.PRG").c_str(), box.Path("LINKED.FUN").c_str()), 0);
    std::vector<std::string> before = ListDir(box);
    std::string reportBefore = ReadFile(box, c.report);

    RunOptions options = WithArgs(c.args);
    if (!c.stdinFile.empty()) options.InputFromFile(c.stdinFile);
    RunResult run = RunTool(box, options);
    ExpectRun(run,
              Head() + c.console + "Report file " + c.report +
                  " is one of the sources, not overwritten\r\nProgram Aborted\r\n",
              1);
    EXPECT_EQ(ListDir(box), before);
    EXPECT_EQ(ReadFile(box, c.report), reportBefore);
  }
}

// `tolvarn MAIN.PRG > MAIN.FUN`: the console would be written into the report and the report
// over the console. The run refuses, as it does for a source, and the console file keeps the
// console.
TEST(ReportTest, RefusedWhenItIsTheConsoleOutput) {
  struct Case {
    const char* What;
    std::string Output;  // the file the standard output goes to
  };
  const Case cases[] = {
      {"redirected into the report's name", "MAIN.FUN"},
      {"into a hard link of the report", "LINK.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteFile(box, "MAIN.PRG", DosText({"PROCEDURE Main"}));
    WriteFile(box, "MAIN.FUN", "an older report\r\n");
    ASSERT_EQ(::link(box.Path("MAIN.FUN").c_str(), box.Path("LINK.TXT").c_str()), 0);
    RunResult run = RunTool(box, WithArgs({"MAIN.PRG"}).OutputToFile(c.Output));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "");
    const std::string console = Head() + Progress("Main.prg", 1) +
                                "Report file MAIN.FUN is the console output, not overwritten\r\n"
                                "Program Aborted\r\n";
    EXPECT_EQ(MaskCapacity(ReadFile(box, c.Output)), console);
    EXPECT_EQ(MaskCapacity(ReadFile(box, "MAIN.FUN")), console) << "one file, the console's";
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"LINK.TXT", "MAIN.FUN", "MAIN.PRG"}));
  }
}

// The descriptors of the tool's own wake-up pipe, both ends, which it opens at its start: seen
// while it waits for its list on a pipe. It is the one pipe the tool makes non-blocking.
std::vector<int> OwnPipeOfTheTool() {
  Sandbox box;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  Child child = Launch(box, WithArgs({"@"}).InputFromFd(ends[0]));
  ::close(ends[0]);
  std::vector<int> found;
  if (WaitUntilBlocked(child, std::chrono::seconds(10))) {
    const std::filesystem::path proc = "/proc/" + std::to_string(child.Pid);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd", error)) {
      const int fd = std::stoi(entry.path().filename().string());
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      std::ifstream info(proc / "fdinfo" / entry.path().filename());
      std::string word;
      unsigned long flags = 0;
      while (info >> word)
        if (word == "flags:" && info >> word) flags = std::stoul(word, nullptr, 8);
      if (fd > 2 && target.starts_with("pipe:") && (flags & O_NONBLOCK) != 0) found.push_back(fd);
    }
  }
  ::kill(child.Pid, SIGKILL);
  Finish(child);
  ::close(ends[1]);
  std::sort(found.begin(), found.end());
  return found;
}

// TOLVARN_REPORT naming a pipe that the tool itself reads (its own wake-up pipe through
// /proc/self/fd, the standard input when that is a pipe): the report would come back to the
// tool alone, which never reads it, so a small one would vanish and one larger than the pipe
// holds would wait for ever. Each is refused at once. The pipe of the standard output goes to
// whoever reads it, and takes the report.
TEST(ReportTest, APipeTheToolItselfReadsIsRefused) {
  if (ToolIsWindows())
    GTEST_SKIP() << "Windows gives the pipes of a process no name that the report could be given";
  const std::vector<int> own = OwnPipeOfTheTool();
  ASSERT_EQ(own.size(), 2u) << "the two ends of the tool's own pipe";
  // A report of some 140 KB, more than a pipe holds.
  std::string source;
  for (int i = 0; i < 3000; ++i) source += "PROC P" + std::to_string(i) + "\r\n";
  struct Case {
    std::string Report;
    InputFrom Input;
  };
  const Case cases[] = {
      {"/proc/self/fd/" + std::to_string(own[0]), InputFrom::Null},
      {"/proc/self/fd/" + std::to_string(own[1]), InputFrom::Null},
      {"/dev/stdin", InputFrom::Bytes},
      {"/dev/stdout", InputFrom::Null},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Report);
    Sandbox box;
    WriteFile(box, "MANY.PRG", source);
    RunOptions options = WithArgs({"MANY.PRG"})
                             .WithEnvironment("TOLVARN_REPORT=" + c.Report)
                             .WithTimeout(std::chrono::seconds(15));
    if (c.Input == InputFrom::Bytes) options.FeedInput("");
    const RunResult run = RunTool(box, options);
    EXPECT_FALSE(run.TimedOut);
    const std::string read = Head() + Progress("Many.prg", 3000);
    if (c.Report == "/dev/stdout") {
      EXPECT_EQ(run.ExitCode, 0);
      EXPECT_NE(run.Out.find(ReportLine("P2999", "Many.prg", 3000, 'P')), std::string::npos);
    } else {
      ExpectRun(run, read + Aborted(c.Report), 1);
    }
    EXPECT_EQ(ListDir(box), std::vector<std::string>{"MANY.PRG"});
  }
}

TEST(ReportTest, LineNumbersPast99999WidenTheirLine) {
  Sandbox box;
  WriteFile(box, "BIG.PRG",
            NumberedSource(100005,
                           {{9, "PROC Nine"}, {99999, "FUNCTION Edge"}, {100001, "FUNCTION Far"}}));
  ExpectRun(RunTool(box, WithArgs({"BIG.PRG"})),
            Head() + Progress("Big.prg", 100005) + Totals(100005, 3), 0);
  EXPECT_EQ(ReadFile(box, "BIG.FUN"),
            ReportOf({"Edge                  Big.prg       99999  F\r\n",
                      "Far                   Big.prg       100001  F\r\n",
                      "Nine                  Big.prg           9  P\r\n"}));
}

TEST(ReportTest, CountersPast65535) {
  Sandbox box;
  // Two sources of 40,000 and 30,000 lines, every line a declaration.
  std::string first, second;
  for (int i = 0; i < 40000; ++i) first += "PROC A\r\n";
  for (int i = 0; i < 30000; ++i) second += "PROC B\r\n";
  WriteFile(box, "ONE.PRG", first);
  WriteFile(box, "TWO.PRG", second);
  WriteFile(box, "L.LST", DosText({"ONE.PRG", "TWO.PRG"}));
  ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
            Head() + Progress("One.prg", 40000) + Progress("Two.prg", 30000) + Totals(70000, 70000),
            0);
  std::string report = ReadFile(box, "ONE.FUN");
  ASSERT_EQ(report.size(), ReportHeadings.size() + 70000 * 46);
  // Equal names in the order found: the last line is the last declaration of the second file.
  EXPECT_EQ(report.substr(report.size() - 46), ReportLine("B", "Two.prg", 30000, 'P'));
  EXPECT_EQ(report.substr(ReportHeadings.size() + 39999 * 46, 46),
            ReportLine("A", "One.prg", 40000, 'P'));
}

TEST(ReportTest, SingleSourceOf70000Lines) {
  Sandbox box;
  WriteFile(box, "LONG.PRG", NumberedSource(70000, {{70000, "FUNCTION Last"}}));
  ExpectRun(RunTool(box, WithArgs({"LONG.PRG"})),
            Head() + Progress("Long.prg", 70000) + Totals(70000, 1), 0);
  EXPECT_EQ(ReadFile(box, "LONG.FUN"), ReportOf({ReportLine("Last", "Long.prg", 70000, 'F')}));
}

}  // namespace
