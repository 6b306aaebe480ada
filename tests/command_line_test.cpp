// The command line a user types: every argument used in order (names, lists among them, the
// empty argument for the standard input), wildcards expanded by the Windows build, and the
// report put where TOLVARN_REPORT says.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"

namespace {

void WriteSources(const Sandbox& box) {
  WriteFile(box, "A.PRG", DosText({"FUNCTION Alpha", "PROC Aux"}));
  WriteFile(box, "B.PRG", "* nothing declared\nRETURN\nPROCEDURE Beta\n");
  WriteFile(box, "L.LST", "B.PRG\nA.PRG\n");
}

const std::string A = Progress("A.prg", 2);
const std::string B = Progress("B.prg", 3);

TEST(CommandLineTest, EveryArgumentInOrder) {
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Input;    // the standard input
    std::string Console;  // after the banner and the capacity line, or whole when it starts so
    int Exit;
    std::string Report;  // the report's name, when one is written
  };
  const std::string stdinSource = DosText({"FUNCTION Piped"});
  const Case cases[] = {
      {"two sources", {"A.PRG", "B.PRG"}, "", A + B + Totals(5, 3), 0, "A.FUN"},
      {"the same source twice", {"B.PRG", "B.PRG"}, "", B + B + Totals(6, 2), 0, "B.FUN"},
      {"sources and a list mixed", {"B.PRG", "@L.LST", "A.PRG"}, "", B + B + A + A + Totals(10, 6),
       0, "B.FUN"},
      {"a list first: named after its first entry", {"@L.LST", "A.PRG"}, "",
       B + A + A + Totals(7, 5), 0, "B.FUN"},
      {"the empty argument reads the standard input", {"A.PRG", "", "B.PRG"}, stdinSource,
       A + Progress("", 1) + B + Totals(6, 4), 0, "A.FUN"},
      {"the empty argument twice reads the stream on", {"", ""}, stdinSource,
       Progress("", 1) + Progress("", 0) + Totals(1, 1), 0, ".FUN"},
      {"names from the standard input, then a source", {"@", "B.PRG"}, "A.PRG\r\n",
       A + B + Totals(5, 3), 0, "A.FUN"},
      {"a missing source among several stops the run", {"A.PRG", "NOPE.PRG", "B.PRG"}, "",
       A + Aborted("NOPE.PRG"), 1, ""},
      {"a missing list among several stops the run there", {"A.PRG", "@NOPE.LST", "B.PRG"}, "",
       A + Aborted("@NOPE.LST"), 1, ""},
      {"a missing list first stops it before the banner", {"@NOPE.LST", "A.PRG"}, "",
       "!" + Aborted("@NOPE.LST"), 1, ""},
      {"a name as a shell left it, whatever its characters", {"A.PRG", "*.PRG"}, "",
       A + Aborted("*.PRG"), 1, ""},
  };
  for (const Case& c : cases) {
    if (ToolIsWindows() && std::string(c.What).find("shell") != std::string::npos) continue;
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteSources(box);
    RunOptions options = WithArgs(c.Args);
    if (!c.Input.empty()) options.FeedInput(c.Input);
    RunResult run = RunTool(box, options);
    const std::string console = c.Console[0] == '!' ? c.Console.substr(1) : Head() + c.Console;
    ExpectRun(run, console, c.Exit);
    std::vector<std::string> files = {"A.PRG", "B.PRG", "L.LST"};
    if (!c.Report.empty()) files.push_back(c.Report);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(ListDir(box), files);
  }
}

// find hands the tool every name it finds at once; the run reads them all, with readers as on
// one thread.
TEST(CommandLineTest, FiveThousandArgumentsFromFind) {
  if (ToolIsWindows()) GTEST_SKIP() << "find and a Linux shell make this command line";
  std::string results[2];
  for (int threaded = 0; threaded < 2; ++threaded) {
    Sandbox box;
    MakeDirs(box, "src/lib");
    for (int i = 0; i < 5000; ++i)
      WriteFile(box, std::string(i % 2 ? "src/lib/" : "src/").append(std::to_string(10000 + i)) + ".prg",
                std::string("FUNCTION F").append(std::to_string(i)) + "\n* body\n");
    const std::string command = "cd '" + box.Dir + "' && find src -name '*.prg' -exec env " +
                                "TOLVARN_WORKERS=" + (threaded ? "4 " : "1 ") + ToolBinary() +
                                " {} + > OUT.TXT";
    RunResult run;
    run.ExitCode = WEXITSTATUS(std::system(command.c_str()));
    run.Out = ReadFile(box, "OUT.TXT");
    EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out);
    const std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
    ASSERT_EQ(lines.size(), 2u + 5000 + 2) << Shown(run.Out);
    EXPECT_EQ(lines[5002] + lines[5003], Totals(10000, 5000));
    results[threaded] = MaskCapacity(run.Out);
  }
  EXPECT_EQ(results[1], results[0]) << "with readers as on one thread";
}

// TOLVARN_REPORT names the report; every rule of the report holds for that name.
TEST(CommandLineTest, TheReportWhereTheEnvironmentPutsIt) {
  struct Case {
    const char* What;
    std::string Setting;
    std::vector<std::string> Args;
    std::string Console;
    int Exit;
  };
  const Case cases[] = {
      {"a name of its own", "OUT/ALL.FUN", {"A.PRG", "B.PRG"}, A + B + Totals(5, 3), 0},
      {"empty: named after the first source", "", {"B.PRG"}, B + Totals(3, 1), 0},
      {"a folder that is not there", "NODIR/ALL.FUN", {"A.PRG"},
       A + Aborted("NODIR/ALL.FUN"), 1},
      {"a source of the run", "B.PRG", {"A.PRG", "B.PRG"},
       A + B + "Report file B.PRG is one of the sources, not overwritten\r\nProgram Aborted\r\n", 1},
      {"the list of the run", "L.LST", {"@L.LST"},
       B + A + "Report file L.LST is one of the sources, not overwritten\r\nProgram Aborted\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteSources(box);
    MakeDir(box, "OUT");
    RunResult run = RunTool(box, WithArgs(c.Args).WithEnvironment("TOLVARN_REPORT=" + c.Setting));
    ExpectRun(run, Head() + c.Console, c.Exit);
    if (c.Exit == 0 && !c.Setting.empty()) {
      EXPECT_EQ(ReadFile(box, c.Setting), ReportOf({ReportLine("Alpha", "A.prg", 1, 'F'),
                                                    ReportLine("Aux", "A.prg", 2, 'P'),
                                                    ReportLine("Beta", "B.prg", 3, 'P')}));
      EXPECT_FALSE(Exists(box, "A.FUN"));
    }
    EXPECT_EQ(ReadFile(box, "B.PRG"), "* nothing declared\nRETURN\nPROCEDURE Beta\n");
    EXPECT_EQ(ReadFile(box, "L.LST"), "B.PRG\nA.PRG\n");
  }
}

TEST(CommandLineTest, TheReportIsNotTheConsole) {
  Sandbox box;
  WriteSources(box);
  RunResult run = RunTool(
      box, WithArgs({"A.PRG"}).WithEnvironment("TOLVARN_REPORT=OUT.TXT").OutputToFile("OUT.TXT"));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(MaskCapacity(ReadFile(box, "OUT.TXT")),
            Head() + A + "Report file OUT.TXT is the console output, not overwritten\r\n" +
                "Program Aborted\r\n");
}

// A tree the user may not write: the report beside the first source cannot be made, and the
// whole run is lost at its end; TOLVARN_REPORT puts it where the user may write.
TEST(CommandLineTest, AReadOnlyTreeAndAReportElsewhere) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX permissions make the tree read-only here";
  if (ToolCountsCoverage() && ::geteuid() == 0)
    GTEST_SKIP() << "the other user may not write the coverage counters of root's build";
  Sandbox box;
  MakeDirs(box, "tree/sub");
  WriteFile(box, "tree/sub/A.PRG", DosText({"FUNCTION Alpha"}));
  MakeDir(box, "mine");
  ::chmod(box.Dir.c_str(), 0755);
  ::chmod(box.Path("mine").c_str(), 0777);
  ::chmod(box.Path("tree/sub").c_str(), 0555);
  ::chmod(box.Path("tree").c_str(), 0555);
  RunOptions base = WithArgs({"tree/sub/A.PRG"});
  // Root may write anywhere: the tool runs as another user, who may not.
  if (::geteuid() == 0) base.AsUser(65534, 65534);
  RunResult refused = RunTool(box, base);
  if (refused.ExitCode == 127 || refused.ExitCode == 126)
    GTEST_SKIP() << "the tool cannot be run as another user here";
  ExpectRun(refused, Head() + Progress("Tree/sub/a.prg", 1) + Aborted("tree/sub/A.FUN"), 1);
  RunOptions elsewhere = base;
  elsewhere.WithEnvironment("TOLVARN_REPORT=" + box.Path("mine/A.FUN"));
  ExpectRun(RunTool(box, elsewhere),
            Head() + Progress("Tree/sub/a.prg", 1) + Totals(1, 1), 0);
  EXPECT_EQ(ReadFile(box, "mine/A.FUN"), ReportOf({ReportLine("Alpha", "Tree/sub/a.prg", 1, 'F')}));
  ::chmod(box.Path("tree").c_str(), 0755);
  ::chmod(box.Path("tree/sub").c_str(), 0755);
}

// The Windows build expands a wildcard itself, in the order the folder lists its names: cmd
// hands it over as it was typed.
TEST(CommandLineTest, WildcardsOnWindows) {
  if (!ToolIsWindows()) GTEST_SKIP() << "a POSIX shell expands wildcards before the tool runs";
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::vector<std::string> Shown;  // the progress lines' names, in any order of the folder
    int Lines;
    int Found;
  };
  const Case cases[] = {
      {"*.PRG", {"*.PRG"}, {"A.prg", "B.prg", "Xy.prg"}, 6, 4},
      {"SUB\\*.PRG", {"SUB\\*.PRG"}, {"Sub\\c.prg", "Sub\\d.prg"}, 2, 2},
      {"?.PRG", {"?.PRG"}, {"A.prg", "B.prg"}, 5, 3},
      {"a pattern and a name", {"SUB\\C*.PRG", "A.PRG"}, {"Sub\\c.prg", "A.prg"}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteSources(box);
    WriteFile(box, "XY.PRG", "FUNCTION Xy\n");
    MakeDir(box, "SUB");
    WriteFile(box, "SUB/C.PRG", "PROC C\n");
    WriteFile(box, "SUB/D.PRG", "PROC D\n");
    RunResult run = RunTool(box, WithArgs(c.Args));
    EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out);
    const std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
    ASSERT_EQ(lines.size(), 2 + c.Shown.size() + 2) << Shown(run.Out);
    std::vector<std::string> shown(lines.begin() + 2, lines.end() - 2), expected;
    for (const std::string& name : c.Shown) {
      // Sources of the same length in a folder differ only in their line counts here.
      bool seen = false;
      for (const std::string& line : shown)
        seen = seen || line.rfind(Opening(name), 0) == 0;
      EXPECT_TRUE(seen) << name;
    }
    EXPECT_EQ(lines[lines.size() - 2] + lines.back(),
              Totals(static_cast<uint64_t>(c.Lines), static_cast<uint64_t>(c.Found)));
  }
  // A pattern that matches nothing is a name no file has.
  Sandbox box;
  WriteSources(box);
  ExpectRun(RunTool(box, WithArgs({"A.PRG", "*.NONE"})), Head() + A + Aborted("*.NONE"), 1);
}

}  // namespace

namespace {

// "--help" and "--version" alone ask for the usage and the version, with status 0; among other
// arguments, and reached as "./--help", each is a source's name as every other argument is.
TEST(CommandLineTest, HelpAndVersion) {
  Sandbox box;
  const RunResult help = RunTool(box, WithArgs({"--help"}));
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  EXPECT_EQ(help.Out.rfind("Usage: tolvarn [SOURCE | @LISTFILE | \"\"]...\r\n", 0), 0u) << help.Out;
  EXPECT_NE(help.Out.find("TOLVARN_TAGS=FILE"), std::string::npos);
  EXPECT_EQ(help.Out.substr(help.Out.size() - 2), "\r\n");
  const RunResult version = RunTool(box, WithArgs({"--version"}));
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, "tolvarn 1.2\r\n");
  EXPECT_EQ(ListDir(box), std::vector<std::string>{}) << "neither writes a file";

  WriteFile(box, "--help", DosText({"PROCEDURE Helpful"}));
  const std::string here = ToolIsWindows() ? ".\\--help" : "./--help";
  ExpectRun(RunTool(box, WithArgs({here})), Head() + Progress(here, 1) + Totals(1, 1), 0);
  ExpectRun(RunTool(box, WithArgs({"--version", "--help"})),
            Head() + Aborted("--version"), 1);
}

}  // namespace
