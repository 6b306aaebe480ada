// The checks shared by all fault runs. A run may stop on a fault, but only through one of the
// tool's known stops, leaving every other file alone and no report that a clean run would not
// have written; a run that exits 0 must be the clean run.
#include "tests/syscall_checks.h"

#include <string.h>

#include <cstdio>
#include <string_view>

#include "tests/console_text.h"

namespace {

constexpr std::string_view OutOfMemory =
    "Out of memory, Unable to continue process (Too many functions)\r\n";
// "Runtime error NNN at SSSS:OOOO." and CR LF.
constexpr size_t FailureLineSize = 33;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The end of a console, where its stop shows.
std::string_view Tail(std::string_view out) {
  return out.substr(out.size() > 120 ? out.size() - 120 : 0);
}

// Where two texts part, shown from a little before that point.
std::string Difference(std::string_view got, std::string_view wanted) {
  size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  size_t from = at > 40 ? at - 40 : 0;
  return "from byte " + std::to_string(at) + " it is " + Shown(got.substr(from)) +
         " instead of " + Shown(wanted.substr(from));
}

// Whether Part is how the clean console begins. The capacity figure moves with the machine's
// memory from run to run, so an unfinished capacity line is not compared.
bool BeginsCleanConsole(std::string_view part, const std::string& clean) {
  size_t first = clean.find("\r\n");
  size_t second = first == std::string::npos ? first : clean.find("\r\n", first + 2);
  if (second == std::string::npos || part.size() <= first + 2)
    return clean.compare(0, part.size(), part) == 0;
  if (part.size() < second + 2) return part.substr(0, first + 2) == clean.substr(0, first + 2);
  std::string masked = MaskCapacity(part);
  std::string cleanMasked = MaskCapacity(clean);
  return cleanMasked.compare(0, masked.size(), masked) == 0;
}

std::string ThreeDigits(int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return digits;
}

// Whether the console ends with the failure line for Number, which follows whatever the
// console line before it had begun.
bool EndsWithFailureLine(std::string_view out, int number) {
  return out.size() >= FailureLineSize &&
         IsFailureLine(out.substr(out.size() - FailureLineSize), ThreeDigits(number));
}

// The stop a non-zero exit has to show as its last console line.
std::string StopProblem(const std::string& out, int exit, const Expectation& expect) {
  std::string status = "exit " + std::to_string(exit);
  // A break shows no message: before the banner it leaves the console empty.
  if (exit == 255)
    return expect.Break ? "" : status + " (a keyboard break) though no break was made";
  if (out.empty())
    return expect.ConsoleMayGo ? "" : status + " with nothing on the console";
  std::vector<std::string> lines = SplitLines(out);
  size_t n = lines.size();
  if (exit == 1) {
    if (lines[n - 1] == "Program Aborted\r\n" ||
        lines[n - 1] == "No PRG files found to process, Program aborted\r\n")
      return "";
    if (n >= 3 && EndsWith(lines[n - 3], OutOfMemory) && ParseTotals(lines[n - 2] + lines[n - 1]))
      return "";
    return status + " without a refusal or the out-of-memory stop at the end of the console: " +
           Shown(lines[n - 1]);
  }
  if (EndsWithFailureLine(out, exit)) return "";
  return status + " without \"Runtime error " + ThreeDigits(exit) +
         " at SSSS:OOOO.\" as the last console line: " + Shown(lines[n - 1]);
}

}  // namespace

Files Snapshot(const Sandbox& box) {
  Files files;
  for (const std::string& name : ListDir(box)) files[name] = ReadFile(box, name);
  return files;
}

std::vector<std::string> Problems(const CleanRun& clean, const Expectation& expect,
                                  const RunResult& run, const Files& after) {
  std::vector<std::string> problems;
  if (run.TimedOut) problems.push_back("it hung and was killed at its deadline");
  if (run.Signal != 0)
    problems.push_back(std::string("it was killed by ") + ::strsignal(run.Signal));
  if (!run.Err.empty()) problems.push_back("it wrote to the standard error: " + Shown(run.Err));
  if (run.TimedOut || run.Signal != 0) return problems;
  int exit = run.ExitCode;

  // Every file but the report stays as it was; nothing else appears.
  for (const auto& [name, bytes] : clean.Before) {
    if (name == clean.ReportName) continue;
    auto found = after.find(name);
    if (found == after.end()) {
      problems.push_back(name + " is gone");
    } else if (found->second != bytes) {
      problems.push_back(name + " was changed: " + Difference(found->second, bytes));
    }
  }
  for (const auto& [name, bytes] : after)
    if (name != clean.ReportName && clean.Before.count(name) == 0)
      problems.push_back("a stray file " + name + " was left: " + Shown(bytes));

  // The report: the clean run's whole, or not written at all, the old one (if any) still there;
  // never a part of the new one, nor a mix of the two.
  auto old = clean.Before.find(clean.ReportName);
  auto report = after.find(clean.ReportName);
  bool written =
      report != after.end() && (old == clean.Before.end() || report->second != old->second);
  if (report == after.end() && old != clean.Before.end())
    problems.push_back("the old report " + clean.ReportName + " is gone");
  if (written && report->second != clean.Report)
    problems.push_back("the report holds what the clean run did not write: " +
                       Difference(report->second, clean.Report));
  if (written && expect.NoReport)
    problems.push_back("a report was written though a source or the directory was not read");

  if (exit == 0) {
    if (MaskCapacity(run.Out) != MaskCapacity(clean.Console))
      problems.push_back("exit 0, but the console differs from the clean run's: " +
                         Difference(MaskCapacity(run.Out), MaskCapacity(clean.Console)));
    if (!written || report->second != clean.Report)
      problems.push_back("exit 0, but the report is not the clean run's");
  } else {
    std::string stop = StopProblem(run.Out, exit, expect);
    if (!stop.empty()) problems.push_back(stop);
  }

  if (expect.Unchanged && exit != 0)
    problems.push_back("the run had to go on as the clean one and exit 0; it exited " +
                       std::to_string(exit) + " after " + Shown(Tail(run.Out)));
  if (expect.Break) {
    if (exit != 255)
      problems.push_back("a break has to end the run with 255, not " + std::to_string(exit));
    if (run.Out.find("Runtime error") != std::string::npos)
      problems.push_back("a failure line after a break: " + Shown(run.Out));
    if (!BeginsCleanConsole(run.Out, clean.Console))
      problems.push_back("the console before the break is not the clean run's: " +
                         Difference(MaskCapacity(run.Out), MaskCapacity(clean.Console)));
  }
  // What the console buffered when a transfer failed still comes out before the failure line,
  // so the text ahead of that line is not held to the clean run's.
  if (expect.Failure != 0 && (exit != expect.Failure || !EndsWithFailureLine(run.Out, exit)))
    problems.push_back("the fault has to stop the run with \"Runtime error " +
                       ThreeDigits(expect.Failure) + " at SSSS:OOOO.\" and exit " +
                       std::to_string(expect.Failure) + "; it exited " + std::to_string(exit) +
                       " after " + Shown(Tail(run.Out)));
  return problems;
}
