// Surroundings that machines and launchers really give the tool: no /proc at all (a chroot, a
// minimal container), and standard streams that the parent left non-blocking, with a writer or
// a reader slower than the tool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

using namespace std::chrono_literals;

// Runs the tool in a mount namespace of its own whose /proc is an empty file system.
std::vector<std::string> WithoutProc() {
  return {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
          "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
}

// Why the namespace cannot be had here, or empty.
std::string NamespaceRefusal() {
  if (::access("/usr/bin/unshare", X_OK) != 0) return "no /usr/bin/unshare (util-linux)";
  Sandbox box;
  RunOptions probe = WithArgs({});
  probe.Launcher = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                    "mount -t tmpfs none /proc && test ! -e /proc/meminfo"};
  RunResult run = RunTool(box, probe);
  if (run.ExitCode != 0) return "mount namespaces are refused here: " + run.Err;
  return {};
}

TEST(SurroundingsTest, NoProcFileSystem) {
  if (ToolIsWindows()) GTEST_SKIP() << "/proc is a Linux file system";
  if (!ToolLauncher().empty()) GTEST_SKIP() << "the namespace would hold the launcher";
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers' runtime cannot start without /proc";
  std::string refusal = NamespaceRefusal();
  if (!refusal.empty()) GTEST_SKIP() << refusal;
  Sandbox box;
  WriteFile(box, "A.PRG", DosText({"FUNCTION Alpha", "PROC Aux"}));
  WriteFile(box, "B.PRG", DosText({"PROCEDURE Beta"}));
  WriteFile(box, "L.LST", DosText({"A.PRG", "B.PRG"}));
  RunOptions options = WithArgs({"@L.LST"});
  options.Launcher = WithoutProc();
  RunResult run = RunTool(box, options);
  ExpectRun(run, Head() + Progress("A.prg", 2) + Progress("B.prg", 1) + Totals(3, 3), 0);
  std::optional<uint64_t> figure = CapacityFigure(run.Out);
  ASSERT_TRUE(figure);
  EXPECT_GT(*figure, 1000u) << "the memory the system has is known without /proc";
  EXPECT_EQ(ReadFile(box, "A.FUN"), ReportOf({ReportLine("Alpha", "A.prg", 1, 'F'),
                                              ReportLine("Aux", "A.prg", 2, 'P'),
                                              ReportLine("Beta", "B.prg", 1, 'P')}));
}

// The read end is non-blocking, and the writer hands over one line every 100 ms: the tool must
// wait for each line rather than take the pause for the end of its source.
TEST(SurroundingsTest, NonBlockingStandardInputWithASlowWriter) {
  if (ToolIsWindows()) GTEST_SKIP() << "non-blocking descriptors are a POSIX matter";
  Sandbox box;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  Child child = Launch(box, WithArgs({""}).InputFromFd(fds[0]));
  ::close(fds[0]);
  for (int n = 1; n <= 5; ++n) {
    std::this_thread::sleep_for(100ms);
    std::string line = "PROC Slow" + std::to_string(n) + "\r\n";
    EXPECT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  ::close(fds[1]);
  ExpectRun(Finish(child), Head() + Progress("", 5) + Totals(5, 5), 0);
  std::vector<std::string> lines;
  for (int n = 1; n <= 5; ++n) lines.push_back(ReportLine("Slow" + std::to_string(n), "", n, 'P'));
  EXPECT_EQ(ReadFile(box, ".FUN"), ReportOf(lines));
}

// The console goes into a small non-blocking pipe that its reader empties only after a while:
// the tool waits for room instead of failing or dropping text.
TEST(SurroundingsTest, NonBlockingStandardOutputThatFillsUp) {
  if (ToolIsWindows()) GTEST_SKIP() << "non-blocking descriptors are a POSIX matter";
  Sandbox box;
  std::vector<std::string> names;
  std::string console = Head();
  for (int n = 0; n < 300; ++n) {
    std::string name = std::to_string(1000 + n);
    name[0] = 'F';
    names.push_back(name + ".PRG");
    WriteFile(box, names.back(), DosText({"PROC P" + name}));
    console += Progress(name + ".prg", 1);
  }
  WriteFile(box, "L.LST", DosText(names));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  Child child = Launch(box, WithArgs({"@L.LST"}).OutputToFd(fds[1]));
  ::close(fds[1]);
  std::this_thread::sleep_for(200ms);  // the pipe is full by now
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  RunResult run = Finish(child);
  run.Out = out;
  ExpectRun(run, console + Totals(300, 300), 0);
}

// A console that is a file is written in large blocks, one through a pipe likewise, one at a
// terminal a statement at a time (TerminalTest): every stop writes out what it holds, so that a
// file and a pipe hold the same bytes as a run ends, however it ends.
TEST(SurroundingsTest, ConsoleInAFileAsThroughAPipe) {
  struct Case {
    const char* What;
    std::vector<std::string> Arguments;
    std::optional<rlim_t> AddressSpace;
    int Exit;
  };
  std::string many;
  for (int i = 0; i < 1000000; ++i) {
    many += "PROC P";
    many += std::to_string(i);
    many += "\r\n";
  }
  const Case cases[] = {
      {"a whole run", {"@L.LST"}, std::nullopt, 0},
      {"a source that cannot be opened", {"@L.LST", "NONE.PRG"}, std::nullopt, 1},
      {"a folder for a source", {"@L.LST", "FOLDER"}, std::nullopt, 1},
      {"memory that runs out", {"@L.LST", "MANY.PRG"}, rlim_t{40} << 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // No limits under Wine; the sanitizers cannot run under an address-space limit.
    if (c.AddressSpace && (ToolIsWindows() || ToolIsSanitized())) continue;
    Sandbox box;
    std::vector<std::string> names;
    for (int n = 0; n < 400; ++n) {
      const std::string number = std::to_string(1000 + n);
      names.push_back(std::string("F").append(number).append(".PRG"));
      WriteFile(box, names.back(), DosText({std::string("PROC P").append(number), "FUNCTION Shared"}));
    }
    WriteFile(box, "L.LST", DosText(names));
    WriteFile(box, "MANY.PRG", many);
    MakeDir(box, "FOLDER");
    RunOptions piped = WithArgs(c.Arguments);
    if (c.AddressSpace) piped.LimitAddressSpace(*c.AddressSpace);
    RunOptions filed = piped;
    filed.OutputToFile(box.Path("CONSOLE.TXT"));
    const RunResult throughPipe = RunTool(box, piped);
    const RunResult intoFile = RunTool(box, filed);
    EXPECT_EQ(throughPipe.ExitCode, c.Exit) << Shown(throughPipe.Out);
    EXPECT_EQ(intoFile.ExitCode, c.Exit);
    EXPECT_EQ(MaskCapacity(ReadFile(box, "CONSOLE.TXT")), MaskCapacity(throughPipe.Out));
    EXPECT_NE(throughPipe.Out.find("F1399.prg"), std::string::npos) << "every source shown";
  }
}

}  // namespace
