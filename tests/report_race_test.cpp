// The report against another program that keeps renaming a hard link of a source onto the
// report's name while the tool runs, as a backup tool, a sync client or a build writing beside
// the run may: the name leads to the source at any moment, also between the look at the name
// and the opening of the file. No run may change a source; each writes its report or refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "tests/console_text.h"
#include "tests/run_tool.h"

namespace {

// Puts the source and a file of its own under the report's name in turn, each by a rename,
// until it goes. The swaps come in bursts, with a file of its own left under the name for as
// long between them: a run judges the name at more than one moment, and one that falls between
// two bursts must write its report.
struct Renamer {
  Renamer(const Sandbox& box, std::chrono::milliseconds burst)
      : Report(box.Path("A.FUN")), Fresh(box.Path("FRESH.TMP")), Link(box.Path("LINK.TMP")),
        Source(box.Path("A.PRG")), Burst(burst), Thread([this] { Run(); }) {}
  ~Renamer() {
    Stop = true;
    Thread.join();
  }

  void PutFresh() {
    const int fd = ::open(Fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    std::rename(Fresh.c_str(), Report.c_str());
  }

  void Run() {
    using Clock = std::chrono::steady_clock;
    while (!Stop) {
      for (const auto end = Clock::now() + Burst; !Stop && Clock::now() < end;) {
        PutFresh();
        if (::link(Source.c_str(), Link.c_str()) == 0) std::rename(Link.c_str(), Report.c_str());
        ++Swaps;
      }
      PutFresh();
      std::this_thread::sleep_for(Burst);
    }
  }

  const std::string Report, Fresh, Link, Source;
  const std::chrono::milliseconds Burst;
  std::atomic<bool> Stop{false};
  std::atomic<uint64_t> Swaps{0};
  std::thread Thread;
};

TEST(ReportRaceTest, ASourceRenamedOntoTheReportIsNeverWrittenOver) {
  Sandbox box;
  const std::string a = DosText({"FUNCTION Alpha"});
  const std::string b = DosText({"PROCEDURE Beta"});
  WriteFile(box, "A.PRG", a);
  WriteFile(box, "B.PRG", b);
  const std::string read = Head() + Progress("A.prg", 1) + Progress("B.prg", 1);
  const std::string refused =
      read + "Report file A.FUN is one of the sources, not overwritten\r\nProgram Aborted\r\n";
  // A run of the Windows build under wine takes some 40 times as long as a native one.
  const int runs = ToolIsWindows() ? 100 : 300;
  const std::chrono::milliseconds burst(ToolIsWindows() ? 150 : 10);
  int written = 0, refusals = 0;
  {
    Renamer renamer(box, burst);
    for (int i = 0; i < runs; ++i) {
      SCOPED_TRACE("run " + std::to_string(i + 1));
      const RunResult run = RunTool(box, WithArgs({"A.PRG", "B.PRG"}));
      const std::string console = MaskCapacity(run.Out);
      if (run.ExitCode == 0 && console == read + Totals(2, 2)) {
        ++written;
      } else if (run.ExitCode == 1 && console == refused) {
        ++refusals;
      } else {
        ADD_FAILURE() << "exit " << run.ExitCode << " signal " << run.Signal << ": "
                      << Shown(run.Out);
      }
      EXPECT_EQ(run.Err, "");
      ASSERT_EQ(ReadFile(box, "A.PRG"), a) << "the source was written over";
      ASSERT_EQ(ReadFile(box, "B.PRG"), b);
    }
    std::cout << "[ raced   ] " << runs << " runs, " << written << " reports, " << refusals
              << " refusals, " << renamer.Swaps << " swaps of the name" << std::endl;
  }
  // Both came up: the name was the source's at some runs and not at others.
  EXPECT_GT(written, 0);
  EXPECT_GT(refusals, 0);
}

}  // namespace
