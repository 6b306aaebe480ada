// A person at a terminal in its normal mode: lines typed with Enter, the input ended with
// Ctrl-D. The line discipline delivers each line with an LF and Ctrl-D as a read of nothing;
// the tool must take them as the DOS console's CR LF and Ctrl-Z.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/terminal.h"
#include "tests/windows_skip.h"

namespace {

constexpr const char* NoTerminalUnderWine =
    "under wine a terminal in its normal mode passes neither Ctrl-C nor Ctrl-Z to the Windows "
    "build, and Ctrl-D reaches it as the byte 4";

// Starts the tool with the terminal as its standard input (its console goes to a pipe, so that
// its bytes are not mixed with the echo of what is typed), then types each line in turn once
// the tool waits for it.
Child TypeAtTheTool(const Sandbox& box, const std::vector<std::string>& args,
                    Terminal& terminal, const std::vector<std::string>& typed) {
  Child child = Launch(box, WithArgs(args).InputFromFd(terminal.Slave));
  for (const std::string& keys : typed) {
    EXPECT_TRUE(WaitUntilBlocked(child, std::chrono::seconds(5))) << "before " << keys;
    EXPECT_TRUE(Type(terminal, keys));
  }
  return child;
}

TEST(TypedInputTest, NamesTypedWithEnterAndEndedWithCtrlD) {
  if (ToolIsWindows()) GTEST_SKIP() << NoTerminalUnderWine;
  Sandbox box;
  WriteFile(box, "MAIN.PRG", DosText({"PROCEDURE Main", "  DO Init"}));
  WriteFile(box, "UTIL.PRG", DosText({"FUNCTION Init"}));
  Terminal terminal = OpenTerminal(/*raw=*/false);
  ASSERT_GE(terminal.Master, 0);
  Child child = TypeAtTheTool(box, {"@"}, terminal, {"MAIN.PRG\r", "UTIL.PRG\r", "\x04"});
  RunResult run = Finish(child);
  CloseTerminal(terminal);
  ExpectRun(run, Head() + Progress("Main.prg", 2) + Progress("Util.prg", 1) + Totals(3, 2), 0);
  EXPECT_EQ(ReadFile(box, "MAIN.FUN"), ReportOf({ReportLine("Init", "Util.prg", 1, 'F'),
                                                 ReportLine("Main", "Main.prg", 1, 'P')}));
}

TEST(TypedInputTest, SourceTypedLineByLine) {
  if (ToolIsWindows()) GTEST_SKIP() << NoTerminalUnderWine;
  Sandbox box;
  Terminal terminal = OpenTerminal(/*raw=*/false);
  ASSERT_GE(terminal.Master, 0);
  // Ctrl-M is Enter on a terminal as well.
  Child child = TypeAtTheTool(box, {""}, terminal,
                              {"FUNCTION One(x)\r", "  RETURN x\r", "PROC Two\x0d", "\x04"});
  RunResult run = Finish(child);
  CloseTerminal(terminal);
  ExpectRun(run, Head() + Progress("", 3) + Totals(3, 2), 0);
  EXPECT_EQ(ReadFile(box, ".FUN"),
            ReportOf({ReportLine("One", "", 1, 'F'), ReportLine("Two", "", 3, 'P')}));
}

TEST(TypedInputTest, CtrlCWhileWaitingForAName) {
  if (ToolIsWindows()) GTEST_SKIP() << NoTerminalUnderWine;
  Sandbox box;
  WriteFile(box, "MAIN.PRG", DosText({"PROCEDURE Main"}));
  Terminal terminal = OpenTerminal(/*raw=*/false);
  ASSERT_GE(terminal.Master, 0);
  Child child = TypeAtTheTool(box, {"@"}, terminal, {"MAIN.PRG\r"});
  // Whether the list ends after MAIN.PRG is not known yet: the tool waits for the next line.
  EXPECT_TRUE(WaitUntilBlocked(child, std::chrono::seconds(5)));
  ::kill(child.Pid, SIGINT);
  RunResult run = Finish(child);
  CloseTerminal(terminal);
  ExpectRun(run, "", 255);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"MAIN.PRG"});
}

}  // namespace
