// FIFOs as other programs use them: the source, the list or the report is a FIFO whose other
// side comes a moment after the tool has started. The tool waits for it, as every reader and
// writer of a FIFO does, and a keyboard break ends that wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

void MakeFifo(const Sandbox& box, const std::string& name) {
  ASSERT_EQ(::mkfifo(box.Path(name).c_str(), 0644), 0) << name;
}

// The other side of a FIFO: opens it after Delay (waiting there for the tool's end, as an
// ordinary writer or reader does), then writes Bytes into it or reads everything from it.
struct Peer {
  std::thread Thread;
  std::string Taken;  // what a reading peer got

  ~Peer() {
    if (Thread.joinable()) Thread.join();
  }
  void Write(std::string path, std::string bytes, std::chrono::milliseconds delay) {
    Thread = std::thread([=] {
      std::this_thread::sleep_for(delay);
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    });
  }
  void Read(std::string path, std::chrono::milliseconds delay) {
    Thread = std::thread([this, path, delay] {
      std::this_thread::sleep_for(delay);
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        Taken.append(buffer, static_cast<size_t>(n));
      ::close(fd);
    });
  }
};

constexpr auto Late = std::chrono::milliseconds(200);

TEST(FifoTest, WriterThatComesAfterTheStart) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  Sandbox box;
  ASSERT_NO_FATAL_FAILURE(MakeFifo(box, "PIPE.PRG"));
  Peer writer;
  writer.Write(box.Path("PIPE.PRG"), "function viafifo\r\n", Late);
  ExpectRun(RunTool(box, WithArgs({"PIPE.PRG"})), Head() + Progress("Pipe.prg", 1) + Totals(1, 1),
            0);
  EXPECT_EQ(ReadFile(box, "PIPE.FUN"), ReportOf({ReportLine("viafifo", "Pipe.prg", 1, 'F')}));
}

TEST(FifoTest, AmongRegularSourcesInAList) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  Sandbox box;
  WriteFile(box, "A.PRG", DosText({"FUNCTION Alpha"}));
  WriteFile(box, "C.PRG", DosText({"PROC Gamma", "RETURN"}));
  ASSERT_NO_FATAL_FAILURE(MakeFifo(box, "B.PRG"));
  ASSERT_NO_FATAL_FAILURE(MakeFifo(box, "L.LST"));
  Peer list, source;
  list.Write(box.Path("L.LST"), DosText({"A.PRG", "B.PRG", "C.PRG"}), Late);
  source.Write(box.Path("B.PRG"), DosText({"* piped", "PROCEDURE Beta"}), Late);
  ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
            Head() + Progress("A.prg", 1) + Progress("B.prg", 2) + Progress("C.prg", 2) +
                Totals(5, 3),
            0);
  EXPECT_EQ(ReadFile(box, "A.FUN"), ReportOf({ReportLine("Alpha", "A.prg", 1, 'F'),
                                              ReportLine("Beta", "B.prg", 2, 'P'),
                                              ReportLine("Gamma", "C.prg", 1, 'P')}));
}

TEST(FifoTest, ReportIntoAFifoWhoseReaderComesLate) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  Sandbox box;
  WriteFile(box, "MAIN.PRG", DosText({"PROCEDURE Main"}));
  ASSERT_NO_FATAL_FAILURE(MakeFifo(box, "MAIN.FUN"));
  Peer reader;
  reader.Read(box.Path("MAIN.FUN"), Late);
  ExpectRun(RunTool(box, WithArgs({"MAIN.PRG"})), Head() + Progress("Main.prg", 1) + Totals(1, 1),
            0);
  reader.Thread.join();
  EXPECT_EQ(reader.Taken, ReportOf({ReportLine("Main", "Main.prg", 1, 'P')}));
}

// Nobody ever opens the other side: the tool waits, and Ctrl-C ends the wait with 255 and no
// failure line, whichever file it waits for.
TEST(FifoTest, BreakWhileWaitingForTheOtherSide) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  struct Case {
    const char* What;
    std::string Argument;
    std::string Fifo;
    std::string Console;  // what the tool has printed when the break comes
  };
  const Case cases[] = {
      {"the source", "F.PRG", "F.PRG", Head() + Opening("F.prg")},
      {"the list file", "@L.LST", "L.LST", ""},
      {"the report", "MAIN.PRG", "MAIN.FUN", Head() + Progress("Main.prg", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteFile(box, "MAIN.PRG", DosText({"PROCEDURE Main"}));
    ASSERT_NO_FATAL_FAILURE(MakeFifo(box, c.Fifo));
    Child child = Launch(box, WithArgs({c.Argument}));
    EXPECT_TRUE(WaitUntilBlocked(child, std::chrono::seconds(5)));
    ::kill(child.Pid, SIGINT);
    RunResult run = Finish(child);
    ExpectRun(run, c.Console, 255);
    std::vector<std::string> files = {"MAIN.PRG", c.Fifo};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(ListDir(box), files);
  }
}

}  // namespace
