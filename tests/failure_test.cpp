// The runs that stop early: the tool's own refusals, which exit with 1, and the input/output
// failures, which end with the failure line and the failure number as exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

TEST(FailureTest, ListFileMissing) {
  Sandbox box;
  WriteFile(box, "A.PRG", "FUNCTION A\r\n");
  // Before the banner.
  ExpectRun(RunTool(box, WithArgs({"@NOPE.LST"})),
            "Could not open @NOPE.LST\r\nProgram Aborted\r\n", 1);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"A.PRG"});
}

TEST(FailureTest, ListFileIsADirectory) {
  Sandbox box;
  MakeDir(box, "LISTS");
  ExpectRun(RunTool(box, WithArgs({"@LISTS"})), Aborted("@LISTS"), 1);
}

TEST(FailureTest, NoPrgFiles) {
  for (bool withOthers : {false, true}) {
    SCOPED_TRACE(withOthers ? "other names only" : "empty directory");
    Sandbox box;
    if (withOthers)
      for (const char* name : {"PRG", "A.PRGX", "B.TXT", "C.PRG.BAK"})
        WriteFile(box, name, "PROC X\r\n");
    ExpectRun(RunTool(box, {}), "No PRG files found to process, Program aborted\r\n", 1);
  }
}

TEST(FailureTest, SourceMissing) {
  Sandbox box;
  ExpectRun(RunTool(box, WithArgs({"NOPE.PRG"})), Head() + Aborted("NOPE.PRG"), 1);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{});
}

TEST(FailureTest, LaterSourceMissingAbortsTheWholeRun) {
  Sandbox box;
  WriteFile(box, "A.PRG", "FUNCTION A\r\nPROC B\r\n");
  WriteFile(box, "C.PRG", "FUNCTION C\r\n");
  WriteFile(box, "L.LST", DosText({"A.PRG", "MISSING.PRG", "C.PRG"}));
  // No report and no totals, though A.PRG was read.
  ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
            Head() + Progress("A.prg", 2) + Aborted("MISSING.PRG"), 1);
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"A.PRG", "C.PRG", "L.LST"}));
}

TEST(FailureTest, DirectoryAsSource) {
  Sandbox box;
  MakeDir(box, "X.PRG");
  {
    SCOPED_TRACE("found by the search");
    ExpectRun(RunTool(box, {}), Head() + Aborted("X.PRG"), 1);
  }
  {
    SCOPED_TRACE("named on the command line");
    ExpectRun(RunTool(box, WithArgs({"X.PRG"})), Head() + Aborted("X.PRG"), 1);
  }
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"X.PRG"});
}

// A standard output that takes nothing: a failure line is attempted, and the exit status is
// the failure number.
TEST(FailureTest, StandardOutputUnwritable) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "full device");
    Sandbox box;
    WriteFile(box, "A.PRG", "FUNCTION A\r\n");
    RunOptions options = WithArgs({"A.PRG"});
    if (closed)
      options.CloseOutput();
    else
      options.OutputToFile("/dev/full");
    RunResult run = RunTool(box, options);
    EXPECT_EQ(run.ExitCode, 101);
    EXPECT_EQ(run.Err, "");
    // The first console line fails, long before a report would be written.
    EXPECT_EQ(ListDir(box), std::vector<std::string>{"A.PRG"});
  }
}

TEST(FailureTest, StandardOutputPipeClosedByTheReader) {
  Sandbox box;
  WriteFile(box, "A.PRG", "FUNCTION A\r\n");
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  RunResult run = RunTool(box, WithArgs({"A.PRG"}).OutputToFd(fds[1]));
  ::close(fds[1]);
  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Err, "");
}

// Without a standard input the first read fails: a failure line, not an empty source.
TEST(FailureTest, StandardInputClosed) {
  struct Case {
    const char* argument;
    std::string console;  // before the failure line
  };
  const Case cases[] = {
      {"", Head() + Opening("")},  // the source
      {"@", ""},                   // the list, before the banner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Sandbox box;
    RunResult run = RunTool(box, WithArgs({c.argument}).CloseInput());
    std::string out = MaskCapacity(run.Out);
    ASSERT_GE(out.size(), c.console.size());
    EXPECT_EQ(out.substr(0, c.console.size()), c.console);
    EXPECT_TRUE(IsFailureLine(out.substr(c.console.size()), "100")) << out;
    EXPECT_EQ(run.ExitCode, 100);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ListDir(box), std::vector<std::string>{});
  }
}

TEST(FailureTest, ReportWriteBeyondTheFileSizeLimit) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (!ToolIgnoresFileSizeSignal())
    GTEST_SKIP() << "ThreadSanitizer's runtime lets the file-size signal kill the process";
  Sandbox box;
  WriteFile(box, "A.PRG", "FUNCTION A\r\nPROC B\r\n");
  RunResult run = RunTool(box, WithArgs({"A.PRG"}).LimitFileSize(0));
  std::string expected = Head() + Progress("A.prg", 2);
  std::string out = MaskCapacity(run.Out);
  ASSERT_GE(out.size(), expected.size());
  EXPECT_EQ(out.substr(0, expected.size()), expected);
  // The totals never come: the failure line ends the run.
  EXPECT_TRUE(IsFailureLine(out.substr(expected.size()), "101")) << out;
  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_EQ(run.Err, "");
  // The report never came whole: no file of it is left, neither under its name nor beside it.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"A.PRG"}));
}

}  // namespace
