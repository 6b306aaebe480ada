// A keyboard break (SIGINT) while the tool waits for the names of its sources on a terminal
// or on a pipe that stays open: the run ends at once with status 255 and no failure line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"
#include "tests/terminal.h"
#include "tests/windows_skip.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* what;
  std::string typed;      // what reaches the tool before the break
  std::string console;    // what it has printed by then
  const char* shownLast;  // the end of that text, or nullptr when nothing is printed
};

const Case Cases[] = {
    // The first name must be followed by something before the list is known not to end.
    {"waiting for the first name", "", "", nullptr},
    {"waiting for what follows the first name", "A.PRG\r", "", nullptr},
    // The line end of B.PRG is still open: an LF may be coming.
    {"after the first source", "A.PRG\rB.PRG\r", Head() + Progress("A.prg", 1), "= 1\r\n"},
    // An empty name and the end of the list: the standard input itself becomes the source,
    // and the open progress line shows before its first line is read.
    {"reading the standard input as a source", "\r\x1a", Head() + Opening(""), "file -> "},
};

void WriteSources(const Sandbox& box) {
  WriteFile(box, "A.PRG", "FUNCTION A\r\n");
  WriteFile(box, "B.PRG", "FUNCTION B\r\n");
}

void ExpectBroken(const RunResult& run, const std::string& console, const Sandbox& box) {
  EXPECT_EQ(run.ExitCode, 255) << "signal " << run.Signal;
  EXPECT_EQ(run.Out.find("Runtime error"), std::string::npos) << run.Out;
  EXPECT_EQ(MaskCapacity(run.Out), console);
  EXPECT_EQ(run.Err, "");
  // No report: the run never got to the end of its sources.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"A.PRG", "B.PRG"}));
}

// The tool's standard input and output are both a terminal in raw mode, so a typed CR
// reaches it unchanged and every console statement shows at once.
TEST(KeyboardBreakTest, OnATerminal) {
  if (ToolIsWindows()) GTEST_SKIP() << NoSignalsUnderWine;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteSources(box);
    Terminal terminal = OpenTerminal(/*raw=*/true);
    ASSERT_GE(terminal.Master, 0);
    const int master = terminal.Master;
    const int slave = terminal.Slave;
    // Typed ahead: the terminal holds it until the tool reads.
    ASSERT_TRUE(Type(terminal, c.typed));
    Child child = Launch(box, WithArgs({"@"}).InputFromFd(slave).OutputToFd(slave));
    ::close(slave);  // the tool holds the terminal's only other end now
    std::string shown;
    if (c.shownLast != nullptr) {
      ReadScreen(master, shown, Clock::now() + std::chrono::seconds(10), c.shownLast);
      EXPECT_EQ(MaskCapacity(shown), c.console) << "before the break";
    }
    // Waiting on its input, or after ~300 ms at worst.
    WaitUntilBlocked(child, std::chrono::milliseconds(300));
    ::kill(child.Pid, SIGINT);
    RunResult run = Finish(child);
    ReadScreen(master, shown, Clock::now() + std::chrono::seconds(5));
    ::close(master);
    run.Out = shown;
    ExpectBroken(run, c.console, box);
  }
}

// Standard output to a pipe is written out in pieces, and at the latest when the run stops:
// the break must still bring out everything printed before it.
TEST(KeyboardBreakTest, OnAPipeKeptOpen) {
  if (ToolIsWindows()) GTEST_SKIP() << NoSignalsUnderWine;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteSources(box);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::write(fds[1], c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    Child child = Launch(box, WithArgs({"@"}).InputFromFd(fds[0]));
    ::close(fds[0]);
    WaitUntilBlocked(child, std::chrono::milliseconds(300));
    ::kill(child.Pid, SIGINT);
    RunResult run = Finish(child);
    ::close(fds[1]);
    ExpectBroken(run, c.console, box);
  }
}

}  // namespace
