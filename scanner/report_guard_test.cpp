// The report against the files the run read, at the very moments where a name can change
// under it: the test host renames a hard link of a source onto the report's name right before
// the new report is made, and again between its making and its putting in place. And the
// older report against every failure and stop of the writing: it stays whole. Whole runs in
// this process; the source must keep every byte whichever moment the name changes at.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

// The names in the scratch directory: a stopped run leaves no file of its own behind.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReportGuardTest, ASourceThatComesToBearTheReportsNameKeepsEveryByte) {
  struct Case {
    const char* What;
    CallKind At;
  };
  const Case cases[] = {
      // The file under the name is judged when the new report is made beside it: the source.
      {"right before the new report is made", CallKind::CreateReplacement},
      // The new report is whole; the file it would replace is judged at the replacement itself,
      // and is the source now: it stays under the name, and the new report goes.
      {"between the making of the new report and its replacing of the old", CallKind::SyncFile},
      {"right before the new report takes the old one's place", CallKind::PutReplacement},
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
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_TRUE(outcome.Console.ends_with(Refusal)) << outcome.Console;
    EXPECT_EQ(Get("A.PRG"), Source);
    EXPECT_EQ(Get("A.FUN"), Source) << "the report's name leads to the source now";
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.FUN", "A.PRG"}));
  }
}

// However the writing of the report fails, or the run is stopped, the older report stays as it
// was, byte for byte, and the new one goes: the name never holds a mix of the two.
TEST(ReportGuardTest, AReportThatFailsLeavesTheOlderOneWhole) {
  struct Case {
    const char* What;
    CallKind At;
    uint32_t Nth;
    FailureNumber Failure;
  };
  const Case cases[] = {
      {"the new report cannot be made", CallKind::CreateReplacement, 1, 5},
      {"its last block cannot be written", CallKind::Write, 0, 101},
      {"it cannot be made durable", CallKind::SyncFile, 1, 160},
      {"it cannot be closed", CallKind::Close, 1, 101},
      {"it cannot be put in place", CallKind::PutReplacement, 1, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    ASSERT_EQ(std::remove("LINK"), 0);
    const Outcome outcome = RunOfA([&](TestHost& host) {
      if (c.Nth != 0) {
        FailCall(host, c.At, c.Nth, c.Failure);
        return;
      }
      // The report is small: its one write is the first once it is made.
      host.HookKind = CallKind::CreateReplacement;
      host.HookNth = 1;
      host.Hook = [&host, &c] {
        FailCall(host, c.At, host.Counts[static_cast<int>(c.At)] + 1, c.Failure);
      };
    });
    const int expected = c.At == CallKind::CreateReplacement ? 1 : c.Failure;
    EXPECT_EQ(outcome.Status, expected) << outcome.Console;
    EXPECT_EQ(Get("A.FUN"), OldReport);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.FUN", "A.PRG"}));
  }
  // Without a failure the same run writes its report.
  Scratch scratch;
  EXPECT_EQ(RunOfA([](TestHost&) {}).Status, 0);
  EXPECT_EQ(Get("A.FUN"), Report);
}

// A break while the report is written stops the run: the older report stays whole.
TEST(ReportGuardTest, ABreakWhileTheReportIsWrittenLeavesTheOlderOneWhole) {
  for (int stop : {255, 143, 129}) {
    SCOPED_TRACE(stop);
    Scratch scratch;
    ASSERT_EQ(std::remove("LINK"), 0);
    const Outcome outcome = RunOfA([&](TestHost& host) {
      host.StopStatus = stop;
      host.HookKind = CallKind::SyncFile;
      host.HookNth = 1;
      host.Hook = [&host] { host.Break = true; };
    });
    EXPECT_EQ(outcome.Status, stop);
    EXPECT_EQ(Get("A.FUN"), OldReport);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.FUN", "A.PRG"}));
  }
}

}  // namespace
