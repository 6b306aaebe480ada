// Faults of the host layer pinned down one system call at a time under strace: a directory
// read that fails in the middle of the search, a keyboard break that lands just before the
// tool starts waiting for its input, the reads by offset of a source read in parts, and the
// write to the disk that large outputs start as they are written.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/source_text.h"
#include "tests/run_tool.h"
#include "tests/syscall_strace.h"
#include "tests/syscall_trace.h"

namespace {

using namespace std::chrono_literals;

// The calls that a run of the tool under strace made, in order.
std::vector<TracedCall> TraceOf(const Strace& strace, const Sandbox& box, RunOptions options) {
  Sandbox traces;
  const std::string file = traces.Path("clean.trace");
  RunResult run = RunTool(box, options.StartThrough(TraceCommand(strace, file)));
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  return ParseTrace(ReadFile(traces, "clean.trace"));
}

std::vector<std::string> Inject(const Strace& strace, const std::string& call,
                                const std::string& what) {
  return {strace.Path, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
          "-e", "inject=" + call + ":" + what};
}

// The keyboard break is caught before anything else of the tool runs: the first system call
// that the tool's own code makes (a stack that passes through a function of the tool other
// than its entry) installs the SIGINT handler, so that a Ctrl-C at a run's very start ends it
// with 255 and not by the signal. Only the loading of the program comes before it.
TEST(SyscallBreakTest, BreakIsCaughtBeforeAnythingElse) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  if (ToolIs32Bit()) GTEST_SKIP() << "strace takes no stack traces of a 32-bit process";
  ASSERT_EQ(StraceRefusal(strace.Path, {"-f", "-k"}), "") << "the tool's frames show in stack traces";
  Sandbox box;
  RunResult run = RunTool(box, WithArgs({"NONE.PRG"}).StartThrough(StackTraceCommand(strace)));
  const std::string own = " > " + ToolBinary() + "(";
  std::string call, first;
  for (size_t at = 0; at < run.Out.size() && first.empty();) {
    const size_t end = std::min(run.Out.find('\n', at), run.Out.size());
    const std::string line = run.Out.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 3, " > ") != 0) {
      call = line;
    } else if (line.compare(0, own.size(), own) == 0 &&
               line.compare(own.size(), 7, "_start+") != 0) {
      first = call;
    }
  }
  ASSERT_FALSE(first.empty()) << "no call from the tool's own code: " << Shown(run.Out, 2000);
  EXPECT_NE(first.find("rt_sigaction(SIGINT, "), std::string::npos) << first;
}

// 1,500 sources fill more than one read of the directory; the second read fails. The run stops
// with the failure line of that read instead of ending the search early and writing a report
// of the sources found so far.
TEST(SyscallBreakTest, DirectoryReadFailsInTheMiddleOfTheSearch) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  Sandbox box;
  std::vector<std::string> names;
  for (int n = 1; n <= 1500; ++n) {
    std::string name = std::to_string(10000 + n);
    name[0] = 'S';
    names.push_back(name + ".PRG");
    WriteFile(box, names.back(), DosText({"FUNCTION F" + std::to_string(n)}));
  }
  unsigned reads = 0;
  for (const TracedCall& call : TraceOf(strace, box, WithArgs({})))
    if (call.Name == "getdents64") ++reads;
  ASSERT_GE(reads, 3u) << "the directory is read in one call: more entries are needed";
  for (const std::string& name : ListDir(box))
    if (name.ends_with(".FUN")) ::unlink(box.Path(name).c_str());  // the clean run's report

  struct Case {
    const char* Error;
    const char* Number;
  };
  for (const Case& c : {Case{"EIO", "161"}, Case{"ENOMEM", "100"}}) {
    SCOPED_TRACE(c.Error);
    std::string fault = "error=";
    fault.append(c.Error).append(":when=2");
    RunResult run = RunTool(box, WithArgs({}).StartThrough(Inject(strace, "getdents64", fault)));
    EXPECT_EQ(run.ExitCode, std::stoi(c.Number)) << "signal " << run.Signal;
    EXPECT_EQ(run.Err, "");
    std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
    ASSERT_GE(lines.size(), 4u) << run.Out.substr(0, 500);
    EXPECT_EQ(lines[0] + lines[1], Head());
    EXPECT_TRUE(lines[2].starts_with(Opening(""))) << "the sources of the first read come first";
    EXPECT_TRUE(IsFailureLine(lines.back(), c.Number)) << lines.back();
    std::vector<std::string> left = ListDir(box);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(left, names) << "no report";
  }
}

// The break lands on the call right before the tool's first wait for its standard input (a
// pipe that stays open and empty): after the last look at the break flag, before the wait
// starts. The wait must end at once all the same, not when input comes.
TEST(SyscallBreakTest, BreakJustBeforeTheWaitForInput) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  Sandbox box;
  WriteFile(box, "A.PRG", DosText({"FUNCTION A"}));
  std::vector<TracedCall> calls = TraceOf(strace, box, WithArgs({"@"}).FeedInput("A.PRG\r\n"));
  ::unlink(box.Path("A.FUN").c_str());
  size_t wait = 0;
  while (wait < calls.size() &&
         !(calls[wait].Name == "read" && DescriptorArgument(calls[wait]) == 0) &&
         !((calls[wait].Name == "poll" || calls[wait].Name == "ppoll") &&
           calls[wait].Args.starts_with("[{fd=0,")))
    ++wait;
  ASSERT_LT(wait, calls.size()) << "the run never waited for its standard input";
  ASSERT_GT(wait, 0u);
  const TracedCall& before = calls[wait - 1];
  SCOPED_TRACE("SIGINT at " + before.Line);

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  Child child = Launch(box, WithArgs({"@"})
                                .InputFromFd(fds[0])
                                .WithTimeout(10s)
                                .StartThrough(Inject(strace, before.Name,
                                                     "signal=SIGINT:when=" +
                                                         std::to_string(before.Occurrence))));
  ::close(fds[0]);
  auto started = std::chrono::steady_clock::now();
  RunResult run = Finish(child);
  auto took = std::chrono::steady_clock::now() - started;
  ::close(fds[1]);
  EXPECT_EQ(run.ExitCode, 255) << "signal " << run.Signal;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  EXPECT_LT(took, 5s) << "the break was noticed only at the deadline";
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"A.PRG"});
}

// A source large enough to be read in parts by readers, which read it by offset (pread64): a
// read that is interrupted or finds nothing ready yet is made again, and the run is the clean
// run; a read that fails stops the run with its failure line and no report.
TEST(SyscallBreakTest, ReadsOfThePartsOfOneSource) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  Sandbox box;
  std::map<int, std::string> declarations;
  for (int line = 3; line <= 60000; line += 997)
    declarations[line] = "PROC Part" + std::to_string(line);
  WriteFile(box, "LARGE.PRG", NumberedSource(60000, declarations));
  const RunOptions threads = WithArgs({"LARGE.PRG"}).WithEnvironment("TOLVARN_WORKERS=4");
  const RunResult clean = RunTool(box, threads);
  ASSERT_EQ(clean.ExitCode, 0) << clean.Out;
  const std::string report = ReadFile(box, "LARGE.FUN");
  ::unlink(box.Path("LARGE.FUN").c_str());
  // The loader reads the libraries with pread64 too: the tool's own reads come after its
  // calls, which a run that reads nothing by offset shows.
  WriteFile(box, "SMALL.PRG", DosText({"PROC Small"}));
  unsigned first = 1;
  for (const TracedCall& call : TraceOf(strace, box, WithArgs({"SMALL.PRG"})))
    if (call.Name == "pread64") ++first;
  ::unlink(box.Path("SMALL.PRG").c_str());
  ::unlink(box.Path("SMALL.FUN").c_str());
  const std::string from = std::to_string(first);

  for (const char* error : {"EINTR", "EAGAIN"}) {
    SCOPED_TRACE(error);
    const std::string fault = std::string("error=") + error + ":when=" + from + "+2";
    RunOptions options = threads;
    RunResult run = RunTool(box, options.StartThrough(Inject(strace, "pread64", fault)));
    EXPECT_EQ(run.ExitCode, 0) << "signal " << run.Signal << "\n" << run.Out;
    EXPECT_EQ(MaskCapacity(run.Out), MaskCapacity(clean.Out));
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFile(box, "LARGE.FUN"), report);
    ::unlink(box.Path("LARGE.FUN").c_str());
  }
  const std::string fault = "error=EIO:when=" + std::to_string(first + 1);
  RunOptions options = threads;
  RunResult run = RunTool(box, options.StartThrough(Inject(strace, "pread64", fault)));
  EXPECT_EQ(run.ExitCode, 161) << "signal " << run.Signal;
  EXPECT_EQ(run.Err, "");
  std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
  ASSERT_FALSE(lines.empty());
  // The failure line follows the progress text, whose line is still open.
  const std::string opening = Opening("Large.prg");
  ASSERT_TRUE(lines.back().starts_with(opening)) << lines.back();
  EXPECT_TRUE(IsFailureLine(lines.back().substr(opening.size()), "161")) << lines.back();
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"LARGE.PRG"}) << "no report";
}

// Outputs of many megabytes are sent on to the disk a few megabytes at a time as they are
// written, so that making them durable at the end has little left to wait for. That is only a
// hint: where the system refuses it, the run goes on to the same whole files.
TEST(SyscallBreakTest, LargeOutputsSentOnToTheDiskAsTheyAreWritten) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  Sandbox box;
  std::string source;
  for (int i = 0; i < 300000; ++i) source += "FUNCTION Function" + std::to_string(100000 + i) + "()\r\n";
  WriteFile(box, "BIG.PRG", source);
  struct Case {
    const char* Output;
    RunOptions Options;
  } cases[] = {
      {"BIG.FUN", WithArgs({"BIG.PRG"})},
      {"tags", WithArgs({"BIG.PRG"}).WithEnvironment("TOLVARN_TAGS=tags")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    const std::vector<TracedCall> calls = TraceOf(strace, box, c.Options);
    const std::string bytes = ReadFile(box, c.Output);
    ASSERT_GT(bytes.size(), 8u << 20);
    // Each whole step of 8 MiB once, in order, before the output is made durable.
    std::vector<std::string> expected;
    for (size_t at = 0; at + (8u << 20) <= bytes.size(); at += 8u << 20)
      expected.push_back(std::to_string(at) + ", 8388608, SYNC_FILE_RANGE_WRITE");
    std::vector<std::string> steps;
    bool synced = false;
    for (const TracedCall& call : calls) {
      if (call.Name == "sync_file_range") {
        EXPECT_FALSE(synced) << call.Line;
        steps.push_back(call.Args.substr(call.Args.find(", ") + 2));
        EXPECT_EQ(call.Result, "0") << call.Line;
      } else if (call.Name == "fdatasync") {
        synced = true;
      }
    }
    EXPECT_TRUE(synced);
    EXPECT_EQ(steps, expected);
    const RunResult clean = RunTool(box, c.Options);
    ASSERT_EQ(clean.ExitCode, 0) << clean.Out;
    for (const char* error : {"EIO", "ENOSPC", "EINVAL"}) {
      SCOPED_TRACE(error);
      ::unlink(box.Path(c.Output).c_str());
      RunOptions faulty = c.Options;
      const RunResult run = RunTool(
          box,
          faulty.StartThrough(Inject(strace, "sync_file_range", std::string("error=") + error)));
      EXPECT_EQ(run.ExitCode, 0) << "signal " << run.Signal << "\n" << run.Out;
      EXPECT_EQ(MaskCapacity(run.Out), MaskCapacity(clean.Out));
      EXPECT_EQ(run.Err, "");
      EXPECT_TRUE(ReadFile(box, c.Output) == bytes) << "the output is the clean run's";
    }
    ::unlink(box.Path(c.Output).c_str());
  }
}

}  // namespace
