// The report against the files the run read, at the very moments where a name can change
// under it: the test host renames a hard link of a source onto the report's name right before
// the report is opened, and again between its opening and its emptying. Whole runs in this
// process; the source must keep every byte whichever moment the name changes at.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "runtime/testing/test_host.h"
#include "scanner/run_driver.h"

namespace {

const std::string Source = "FUNCTION Alpha\r\n";
// Longer than the new report: written over, it must be cut where the new one ends.
const std::string OldReport = "an older report, " + std::string(200, 'o') + "\r\n";
const std::string Refusal =
    "Report file A.FUN is one of the sources, not overwritten\r\nProgram Aborted\r\n";
const std::string Totals = "Total Lines Parsed = 1\r\nFunctions/Procedures found = 1\r\n";
const std::string Report =
    "  ***** Function/Procedure XREF *****\r\n \r\n"
    "Alpha                 A.prg             1  F\r\n";

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Get(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory of its own, the current one while it lives: the source, an older report, and a
// hard link of the source that comes to bear the report's name.
struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvarn-rg-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    std::filesystem::current_path(Dir);
    Put("A.PRG", Source);
    Put("A.FUN", OldReport);
    EXPECT_EQ(::link("A.PRG", "LINK"), 0);
  }
  ~Scratch() {
    std::filesystem::current_path(Home);
    std::filesystem::remove_all(Dir);
  }
  std::filesystem::path Home = std::filesystem::current_path();
  std::filesystem::path Dir;
};

struct Outcome {
  int Status = -1;
  std::string Console;
};

// A run of "A.PRG" on a host set up by Plan.
template <typename Plan>
Outcome RunOfA(Plan plan) {
  TestHost host;
  plan(host);
  auto run = std::make_unique<RunState>();
  const char* const arguments[] = {"A.PRG"};
  Outcome outcome;
  try {
    RunDriver(*run, host, std::span<const char* const>(arguments));
  } catch (const ExitCalled& exit) {
    outcome.Status = exit.Status;
  }
  outcome.Console = host.Output;
  return outcome;
}

TEST(ReportGuardTest, ASourceThatComesToBearTheReportsNameKeepsEveryByte) {
  struct Case {
    const char* What;
    CallKind At;
    int Status;
    std::string End;  // how the console ends
  };
  const Case cases[] = {
      // The name is looked at once more on the file opened: that file is the source.
      {"right before the report is opened", CallKind::OpenWrite, 1, Refusal},
      // The file opened is the older report, which the name no longer leads to: that file is
      // written and ended, and lost with the name; the source is not touched.
      {"between the opening and the end of the report", CallKind::EndFileAt, 0, Totals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    bool renamed = false;
    const Outcome outcome = RunOfA([&](TestHost& host) {
      host.HookKind = c.At;
      host.HookNth = 1;
      host.Hook = [&] { renamed = std::rename("LINK", "A.FUN") == 0; };
    });
    EXPECT_TRUE(renamed);
    EXPECT_EQ(outcome.Status, c.Status);
    EXPECT_TRUE(outcome.Console.ends_with(c.End)) << outcome.Console;
    EXPECT_EQ(Get("A.PRG"), Source);
    EXPECT_EQ(Get("A.FUN"), Source) << "the report's name leads to the source now";
  }
}

// The report is written over the older one and ended where its own bytes end. When that end
// cannot be set, the run stops with the failure line, and its stop ends the file there once
// more: no byte of the older report is left behind the new one.
TEST(ReportGuardTest, AReportWhoseEndCannotBeSet) {
  Scratch scratch;
  const Outcome outcome =
      RunOfA([](TestHost& host) { FailCall(host, CallKind::EndFileAt, 1, 101); });
  EXPECT_EQ(outcome.Status, 101);
  EXPECT_TRUE(outcome.Console.find("Runtime error 101 at ") != std::string::npos)
      << outcome.Console;
  EXPECT_EQ(Get("A.FUN"), Report);
  // Without the failure the same run writes its report.
  EXPECT_EQ(RunOfA([](TestHost&) {}).Status, 0);
  EXPECT_EQ(Get("A.FUN"), Report);
}

}  // namespace
