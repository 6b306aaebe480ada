// What only the Windows build does: the backslash separates directories in the names of a
// list file, names match in any letter case, the "*.PRG" search looks at real extensions, and
// a console read of nothing is a break or a typed Ctrl-Z. Each of those tests skips itself on
// other hosts; what the Windows host once got wrong and every host must do runs everywhere.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/terminal.h"

namespace {

constexpr const char* WindowsOnly = "Windows behaviour; this host has its own file names";
constexpr const char* WindowsConsoleOnly =
    "a Windows console: wine makes one of a pseudo-terminal; this host reads the terminal itself";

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

// The whole argument reaches the run driver, which keeps it whole up to 4,096 bytes; a command
// line of 1,024 bytes or more was once taken as no name at all, so the standard input was read.
// A name longer than the classic 260 characters of a Windows path opens there too.
TEST(LongArgumentTest, KeptWholeUpTo4096Bytes) {
  const std::string missing = "NOFILE-0123456789abcdefghijklmnopqrstuvwxyz";
  // A source 300 characters deep: folders of 60, then the file.
  std::string deep;
  for (char c : {'a', 'b', 'c', 'd'}) deep += std::string(60, c) + "/";
  const std::string folder = deep.substr(0, deep.size() - 1);
  deep += std::string(300 - deep.size() - 4, 'S') + ".PRG";
  struct Case {
    const char* what;
    std::string argument;
    std::string console;
    int exitCode;
  };
  // Prefix, then Filler repeated, to Length characters.
  auto text = [](std::string prefix, const std::string& filler, size_t length) {
    while (prefix.size() < length) prefix += filler;
    prefix.resize(length);
    return prefix;
  };
  const Case cases[] = {
      {"1,100 characters naming no file", text("", missing, 1100),
       Head() + Aborted(text("", missing, 1100)), 1},
      {"a list of 1,100 characters that is not there", text("@", missing, 1100),
       Aborted(text("@", missing, 1100)), 1},
      {"8,000 characters: the first 4,096 are no file", text("", missing, 8000),
       Head() + Aborted(text("", missing, 4096)), 1},
      {"300 characters naming a source", deep, Head() + Progress(DisplayOf(deep), 1) + Totals(1, 1),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    MakeDirs(box, folder);
    WriteFile(box, deep, DosText({"FUNCTION Found"}));
    ExpectRun(RunTool(box, WithArgs({c.argument})), c.console, c.exitCode);
    const std::string report = deep.substr(0, deep.size() - 3) + "FUN";
    EXPECT_EQ(Exists(box, report), c.exitCode == 0);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(box, report), ReportOf({ReportLine("Found", DisplayOf(deep), 1, 'F')}));
    }
  }
}

// The console answers Ctrl-C with a read of nothing and may run the break handler only after
// the read has returned; a read of nothing without a break is a Ctrl-Z typed at the start of a
// line. Wine's console gives the read of nothing for a typed Ctrl-C but never runs the
// handler, so the break arrives, as from a late handler, with SIGINT, which wine turns into a
// call of it; without SIGINT the read of nothing stands for the typed Ctrl-Z.
TEST(WindowsConsoleTest, ReadOfNothingIsABreakOrTheEndOfTheData) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsConsoleOnly;
  struct Case {
    const char* what;
    bool lateBreak;
    std::string console;
    int exitCode;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"the handler runs 100 ms after the read", true, Head() + Opening(""), 255, {}},
      {"no break: a typed Ctrl-Z", false, Head() + Progress("", 1) + Totals(1, 1), 0, {".FUN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    Terminal terminal = OpenTerminal(/*raw=*/true);
    ASSERT_GE(terminal.Master, 0);
    // The source is typed at the console, its first line ahead of time.
    ASSERT_TRUE(Type(terminal, "FUNCTION Typed\r"));
    Child child = Launch(box, WithArgs({""}).InputFromFd(terminal.Slave));
    // The console reaches the pipe in pieces of 128 bytes: the first, with the capacity line,
    // is written just before the tool reads the source. A Ctrl-C typed while no read waits is
    // lost, so the tool is given a moment to read the first line and wait for the next.
    EXPECT_TRUE(WaitForOutput(child, "memory supply.", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Type(terminal, "\x03"));
    if (c.lateBreak) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(child.Pid, SIGINT);
    }
    RunResult run = Finish(child);
    CloseTerminal(terminal);
    ExpectRun(run, c.console, c.exitCode);
    EXPECT_EQ(ListDir(box), c.files);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(box, ".FUN"), ReportOf({ReportLine("Typed", "", 1, 'F')}));
    }
  }
}

}  // namespace
