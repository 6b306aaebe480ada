// Runs the built tool under strace with one system call after start-up failed at a time, at
// each of its occurrences and with each error it can really return there, and with a keyboard
// break at each read and write: the host layer has to meet every one of them with a known stop
// or with the clean run's exact output.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"
#include "tests/source_text.h"
#include "tests/syscall_checks.h"
#include "tests/syscall_points.h"
#include "tests/syscall_strace.h"
#include "tests/syscall_trace.h"

namespace {

using namespace std::chrono_literals;

struct SourceFile {
  std::string Name;
  std::string Bytes;
};

struct Scenario {
  std::string Name;
  std::vector<std::string> Args;
  std::vector<SourceFile> Files;
  CallChoice Calls = CallChoice::All;
  // Under a limit the estimate also reads the process's own size (/proc/self/status).
  std::optional<rlim_t> AddressSpaceLimit = std::nullopt;
  std::vector<std::string> Environment = {};  // NAME=VALUE for the tool
};

// gtest shows a parameter by its name rather than by its bytes.
[[maybe_unused]] void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.Name;
}

const std::string MainSource = DosText({
    "* The main program",
    "FUNCTION Main",
    "   DO Init",
    "   RETURN NIL",
    "",
    "PROCEDURE Init",
    "   RETURN",
    "",
    "func Helper(x)",
    "   RETURN x",
});
const std::string UtilSource = DosText({
    "Function OpenDbf(cName)",
    "   USE (cName)",
    "   RETURN .T.",
    "proc Done;",
});
const std::string DataSource = DosText({"PROCEDURE Load", "  * nothing yet", "FUNC Save"});

// More than one 64 KiB block, so that the source is read in several calls.
std::string LongSource() {
  std::map<int, std::string> declarations;
  for (int line = 7; line <= 6000; line += 499)
    declarations[line] = "FUNCTION Step" + std::to_string(line) + "()";
  return NumberedSource(6000, declarations);
}

// Enough entries that the directory takes several getdents64 calls.
std::vector<SourceFile> ManySources() {
  std::vector<SourceFile> files;
  for (int n = 1; n <= 1500; ++n) {
    std::string number = std::to_string(10000 + n).substr(1);
    files.push_back({"S" + number + ".PRG", DosText({"FUNCTION F" + number, "* body"})});
  }
  return files;
}

// strace counts calls, so a fault run has to make the clean run's calls up to its point. The
// console goes out in pieces of 128 bytes, and each console here ends well inside one, so that
// a capacity figure a few digits narrower or wider on another machine takes as many writes.
std::vector<Scenario> Scenarios() {
  return {
      {"ListMode",
       {"@L.LST"},
       {{"L.LST", DosText({"MAIN.PRG", "UTIL.PRG", "DATA.PRG"})},
        {"MAIN.PRG", MainSource},
        {"UTIL.PRG", UtilSource},
        {"DATA.PRG", DataSource}}},
      {"OneFile", {"LEDGER.PRG"}, {{"LEDGER.PRG", LongSource()}}},
      {"Search",
       {},
       {{"A.PRG", MainSource}, {"B.PRG", UtilSource}, {"c.prg", DataSource},
        {"NOTES.TXT", DosText({"FUNCTION NotASource"})}}},
      {"SearchOfManySources", {}, ManySources(), CallChoice::AroundDirectorySearch},
      {"ReplacesOldReport",
       {"MAIN.PRG"},
       {{"MAIN.PRG", MainSource}, {"MAIN.FUN", DosText({"an older report"})}},
       CallChoice::All,
       rlim_t{4} << 30},
      // Sources and a list among the arguments, the report where the environment puts it.
      {"SeveralArguments",
       {"MAIN.PRG", "@L.LST", "DATA.PRG", "@M.LST"},
       {{"L.LST", DosText({"UTIL.PRG", "DATA.PRG"})},
        {"M.LST", "MAIN.PRG\n"},
        {"MAIN.PRG", MainSource},
        {"UTIL.PRG", UtilSource},
        {"DATA.PRG", DataSource}},
       CallChoice::All,
       std::nullopt,
       {"TOLVARN_REPORT=ALL.FUN"}},
  };
}

void SetUpFiles(const Sandbox& box, const Scenario& scenario) {
  for (const SourceFile& file : scenario.Files) WriteFile(box, file.Name, file.Bytes);
}

// A run of the scenario's command line through Launcher.
RunOptions RunOf(const Scenario& scenario, std::vector<std::string> launcher,
                 std::chrono::milliseconds deadline) {
  RunOptions options =
      WithArgs(scenario.Args).StartThrough(std::move(launcher)).WithTimeout(deadline);
  if (scenario.AddressSpaceLimit) options.LimitAddressSpace(*scenario.AddressSpaceLimit);
  for (const std::string& variable : scenario.Environment) options.WithEnvironment(variable);
  return options;
}

// Under a tracer the tool runs many times slower; a run that takes this long has hung.
constexpr std::chrono::milliseconds RunDeadline = 10s;

// The calls of the scenario's own command line that come before main: the dynamic loader's
// and the C library's start-up, which is not failed.
std::vector<TracedCall> StartupCalls(const Strace& strace, const Scenario& scenario) {
  Sandbox box;
  SetUpFiles(box, scenario);
  Child child = Launch(box, RunOf(scenario, StackTraceCommand(strace), 60s));
  // Stack traces are slow to take: the run is stopped once the first call from main shows.
  bool seen = WaitForOutput(child, "(main+0x", 60s);
  if (child.Pid > 0) ::kill(-child.Pid, SIGKILL);
  RunResult run = Finish(child);
  std::optional<size_t> before = CallsBeforeMain(run.Out);
  EXPECT_TRUE(seen && before) << "no call of the tool showed main in its stack trace (strace -k "
                                 "needs the tool's symbols): "
                              << run.Err;
  std::vector<TracedCall> calls = ParseTrace(run.Out);
  calls.resize(before ? std::min(*before, calls.size()) : 0);
  return calls;
}

struct Reference {
  CleanRun Clean;
  std::vector<TracedCall> Calls;
};

Reference CleanTrace(const Strace& strace, const Scenario& scenario) {
  Reference reference;
  Sandbox box, traces;
  SetUpFiles(box, scenario);
  reference.Clean.Before = Snapshot(box);
  std::string trace = "clean.trace";
  RunResult run = RunTool(box, RunOf(scenario, TraceCommand(strace, traces.Path(trace)), 60s));
  EXPECT_EQ(run.ExitCode, 0) << "signal " << run.Signal << "\n" << run.Out << run.Err;
  EXPECT_EQ(run.Err, "");
  std::vector<std::string> lines = SplitLines(run.Out);
  EXPECT_TRUE(lines.size() >= 2 && ParseTotals(lines[lines.size() - 2] + lines.back()))
      << run.Out;
  reference.Clean.Console = run.Out;
  // The report is the one file that is new or changed.
  Files after = Snapshot(box);
  for (const auto& [name, bytes] : after) {
    auto before = reference.Clean.Before.find(name);
    if (before != reference.Clean.Before.end() && before->second == bytes) continue;
    EXPECT_EQ(reference.Clean.ReportName, "") << "a second new file " << name;
    reference.Clean.ReportName = name;
    reference.Clean.Report = bytes;
  }
  EXPECT_NE(reference.Clean.ReportName, "") << "the clean run wrote no report";
  reference.Calls = ParseTrace(ReadFile(traces, trace));
  return reference;
}

// The number of fault runs per call and fault, for the notes on what the suite covers.
std::string CountsByCall(const std::vector<InjectionPoint>& points) {
  std::map<std::string, int> counts;
  for (const InjectionPoint& point : points) {
    ++counts[point.Call.Name + " " + FaultName(point)];
  }
  std::string text;
  for (const auto& [what, count] : counts)
    text += (text.empty() ? "" : ", ") + what + " " + std::to_string(count);
  return text;
}

// One fault run that has been started and not yet judged.
struct Running {
  const InjectionPoint* Point;
  std::unique_ptr<Sandbox> Box;
  std::string Trace;  // strace's record of the faulted call, in the traces sandbox
  Child Run;
};

// Judges the run against the clean one; a failure of the test for each run that breaks a rule.
bool Judge(Running& done, const Scenario& scenario, const CleanRun& clean, const Sandbox& traces) {
  RunResult run = Finish(done.Run);
  std::vector<std::string> problems = Problems(clean, done.Point->Expect, run, Snapshot(*done.Box));
  if (!ShowsFault(*done.Point, ReadFile(traces, done.Trace))) {
    // strace counts calls: a run that made fewer of them than the clean one never got there.
    std::string missed = "strace never made the fault: the run took another way than the clean "
                         "one before it got there";
    if (run.Out.size() != clean.Console.size())
      missed += " (its console is " + std::to_string(run.Out.size()) + " bytes, the clean one " +
                std::to_string(clean.Console.size()) + ")";
    problems.insert(problems.begin(), missed);
  }
  ::unlink(traces.Path(done.Trace).c_str());
  if (problems.empty()) return true;
  std::string text;
  for (const std::string& problem : problems) text += "\n  - " + problem;
  ADD_FAILURE() << scenario.Name << ": " << Describe(*done.Point) << text;
  return false;
}

// Every fault run of the scenario, several at a time since each mostly waits on the tracer's
// stops; the number of runs that broke a rule.
size_t RunFaults(const Strace& strace, const Scenario& scenario, const CleanRun& clean,
                 const std::vector<InjectionPoint>& points) {
  Sandbox traces;
  // As many at once as the processors this test may run on (taskset or a container's share
  // leave fewer than the machine has): more would each take longer than their deadline.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
  const size_t width = static_cast<size_t>(std::max(2, usable));
  std::deque<Running> running;
  size_t broken = 0;
  for (size_t i = 0; i < points.size() || !running.empty();) {
    if (i == points.size() || running.size() >= width) {
      if (!Judge(running.front(), scenario, clean, traces)) ++broken;
      running.pop_front();
      continue;
    }
    Running next{&points[i], std::make_unique<Sandbox>(), "run" + std::to_string(i) + ".trace", {}};
    SetUpFiles(*next.Box, scenario);
    next.Run = Launch(*next.Box, RunOf(scenario,
                                       FaultCommand(strace, points[i], traces.Path(next.Trace)),
                                       RunDeadline));
    running.push_back(std::move(next));
    ++i;
  }
  return broken;
}

class SyscallFaultTest : public testing::TestWithParam<Scenario> {};

TEST_P(SyscallFaultTest, EveryCallAfterStartupFailedOnce) {
  std::string why;
  Strace strace = UsableStrace(why);
  if (strace.Path.empty()) GTEST_SKIP() << why;
  if (ToolIs32Bit())
    GTEST_SKIP() << "strace takes no stack traces of a 32-bit process, and they tell where its "
                    "start-up ends; the same host layer is tested in the 64-bit build";
  ASSERT_EQ(StraceRefusal(strace.Path, {"-f", "-k"}), "") << "start-up is found by stack traces";

  const Scenario& scenario = GetParam();
  std::vector<TracedCall> startup = StartupCalls(strace, scenario);
  ASSERT_FALSE(startup.empty());
  Reference reference = CleanTrace(strace, scenario);
  ASSERT_FALSE(testing::Test::HasFailure()) << "the clean run is no reference";
  // Start-up is the same in every run of one command line; the clean trace must agree.
  ASSERT_GT(reference.Calls.size(), startup.size());
  for (size_t i = 0; i < startup.size(); ++i)
    ASSERT_EQ(reference.Calls[i].Name, startup[i].Name) << "call " << i << " of start-up";

  size_t end = EndOfToolCalls(reference.Calls);
  ASSERT_GT(end, startup.size());
  std::vector<InjectionPoint> points =
      InjectionPoints(reference.Calls, startup.size(), end, scenario.Calls);
  std::string counts = CountsByCall(points);
  RecordProperty("calls_after_startup", static_cast<int>(end - startup.size()));
  RecordProperty("fault_runs", static_cast<int>(points.size()));
  RecordProperty("fault_runs_by_call", counts);
  std::cout << "[ faults   ] " << scenario.Name << ": " << end - startup.size()
            << " calls after start-up, " << points.size() << " fault runs: " << counts
            << std::endl;

  size_t broken = RunFaults(strace, scenario, reference.Clean, points);
  RecordProperty("fault_runs_broken", static_cast<int>(broken));
  std::cout << "[ faults   ] " << scenario.Name << ": " << broken << " of " << points.size()
            << " fault runs broke a rule" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SyscallFaultTest, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return info.param.Name;
                         });

}  // namespace
