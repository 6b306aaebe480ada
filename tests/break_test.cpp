// A keyboard break (SIGINT) while the tool waits for the names of its sources on a terminal
// or on a pipe that stays open: the run ends at once with status 255 and no failure line.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"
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

// Reads what the terminal shows until it holds Text (when given), the tool has closed the
// terminal, or Until.
void ReadTerminal(int master, std::string& shown, Clock::time_point until,
                  const char* text = nullptr) {
  while ((text == nullptr || shown.find(text) == std::string::npos) && Clock::now() < until) {
    pollfd fd{master, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (::poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;  // EIO: the last user of the terminal has closed it
    }
  }
}

// The tool's standard input and output are both a terminal in raw mode, so a typed CR
// reaches it unchanged and every console statement shows at once.
TEST(KeyboardBreakTest, OnATerminal) {
  if (ToolIsWindows()) GTEST_SKIP() << NoSignalsUnderWine;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteSources(box);
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    struct termios mode;
    ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
    ::cfmakeraw(&mode);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &mode), 0);

    // Typed ahead: the terminal holds it until the tool reads.
    ASSERT_EQ(::write(master, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    Child child = Launch(box, WithArgs({"@"}).InputFromFd(terminal).OutputToFd(terminal));
    ::close(terminal);  // the tool holds the terminal's only other end now
    std::string shown;
    if (c.shownLast != nullptr) {
      ReadTerminal(master, shown, Clock::now() + std::chrono::seconds(10), c.shownLast);
      EXPECT_EQ(MaskCapacity(shown), c.console) << "before the break";
    }
    // Waiting on its input, or after ~300 ms at worst.
    WaitUntilBlocked(child, std::chrono::milliseconds(300));
    ::kill(child.Pid, SIGINT);
    RunResult run = Finish(child);
    ReadTerminal(master, shown, Clock::now() + std::chrono::seconds(5));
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
