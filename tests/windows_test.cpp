// What only the Windows build does: the backslash separates directories in the names of a
// list file, names match in any letter case, and the "*.PRG" search looks at real extensions.
// Each test skips itself on other hosts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"

namespace {

constexpr const char* WindowsOnly = "Windows behaviour; this host has its own file names";

TEST(WindowsTest, BackslashPathsInAListFile) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  MakeDir(box, "SUB");
  MakeDir(box, "SUB/DEEP");
  WriteFile(box, "SUB/A.PRG", DosText({"FUNCTION InSub"}));
  WriteFile(box, "SUB/DEEP/B.PRG", DosText({"* deeper", "PROC Deeper"}));
  WriteFile(box, "L.LST", DosText({"SUB\\A.PRG", "SUB\\DEEP\\B.PRG"}));
  ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
            Head() + Progress("Sub\\a.prg", 1) + Progress("Sub\\deep\\b.prg", 2) + Totals(3, 2),
            0);
  // The report keeps the directory part of the first entry.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"L.LST", "SUB"}));
  EXPECT_EQ(ListDir(box, "SUB"), (std::vector<std::string>{"A.FUN", "A.PRG", "DEEP"}));
  EXPECT_EQ(ReadFile(box, "SUB/A.FUN"),
            ReportOf({ReportLine("Deeper", "Sub\\deep\\b.prg", 2, 'P'),
                      ReportLine("InSub", "Sub\\a.prg", 1, 'F')}));
}

TEST(WindowsTest, NamesMatchInAnyLetterCase) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"list entry", {"@L.LST"}},
      {"argument", {"main.prg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteFile(box, "MAIN.PRG", DosText({"FUNCTION Main", "PROC Init"}));
    WriteFile(box, "L.LST", DosText({"main.prg"}));
    ExpectRun(RunTool(box, WithArgs(c.args)), Head() + Progress("Main.prg", 2) + Totals(2, 2), 0);
    // A new file keeps the letter case it was created with.
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"L.LST", "MAIN.PRG", "main.FUN"}));
    EXPECT_EQ(ReadFile(box, "main.FUN"), ReportOf({ReportLine("Init", "Main.prg", 2, 'P'),
                                                   ReportLine("Main", "Main.prg", 1, 'F')}));
  }
}

// The system's own search also matches the short 8.3 form of a name, in which "y.prgx" ends
// in ".PRG"; only a real extension of PRG, in any case, counts.
TEST(WindowsTest, SearchMatchesTheRealExtensionInAnyCase) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  WriteFile(box, "x.Prg", DosText({"FUNCTION Found"}));
  for (const char* name : {"y.prgx", "LONGER_NAME.PRG_OLD", "z.txt"})
    WriteFile(box, name, DosText({"FUNCTION NotFound"}));
  ExpectRun(RunTool(box, {}), Head() + Progress("X.prg", 1) + Totals(1, 1), 0);
  EXPECT_EQ(ReadFile(box, "x.FUN"), ReportOf({ReportLine("Found", "X.prg", 1, 'F')}));
}

// "a.FUN" names the source A.FUN itself on a file system that ignores letter case.
TEST(WindowsTest, ReportNamedLikeASourceInAnotherCaseIsRefused) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  const std::string source = DosText({"FUNCTION Keep"});
  WriteFile(box, "A.FUN", source);
  ExpectRun(RunTool(box, WithArgs({"a.fun"})),
            Head() + Progress("A.fun", 1) +
                "Report file a.FUN is one of the sources, not overwritten\r\nProgram Aborted\r\n",
            1);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"A.FUN"});
  EXPECT_EQ(ReadFile(box, "A.FUN"), source);
}

}  // namespace
