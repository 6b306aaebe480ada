// Inputs and surroundings that a careless tool would hang, crash or lose data on: a FIFO fed
// in pieces, thousands of sources, a megabyte of NUL bytes, a line of 100 MB, lists of empty
// names, and a closed standard output that a file opened later could take the place of.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

constexpr uint64_t MiB = 1 << 20;

void MakeFifo(const Sandbox& box, const std::string& name) {
  ASSERT_EQ(::mkfifo(box.Path(name).c_str(), 0644), 0) << name;
}

bool Write(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Waits until the reader has taken every byte written into the FIFO behind Fd.
bool WaitUntilTaken(int fd, std::chrono::milliseconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int pending = 0;
    if (::ioctl(fd, FIONREAD, &pending) != 0) return false;
    if (pending == 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    ::usleep(1000);
  }
}

// The writer hands over its lines in pieces, with the tool waiting in between, and the source
// ends when the writer closes.
TEST(HostileInputTest, FifoWithAWriterThatCloses) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  Sandbox box;
  ASSERT_NO_FATAL_FAILURE(MakeFifo(box, "F.PRG"));
  // Open both ways, so that the FIFO has a writer before the tool opens it. Close-on-exec: the
  // tool must not hold a writer of its own source.
  int fifo = ::open(box.Path("F.PRG").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_TRUE(Write(fifo, "FUNCTION One\r\n"));
  Child child = Launch(box, WithArgs({"F.PRG"}));
  // Each piece is written once the tool has read the one before and waits for more; the last
  // close comes when it holds the FIFO open and has read everything.
  for (const char* piece : {"PROC Two\r\nPROC Thr", "ee\r\n"}) {
    EXPECT_TRUE(WaitUntilTaken(fifo, std::chrono::seconds(10))) << "before " << piece;
    EXPECT_TRUE(Write(fifo, piece));
  }
  EXPECT_TRUE(WaitUntilTaken(fifo, std::chrono::seconds(10)));
  ::close(fifo);
  ExpectRun(Finish(child), Head() + Progress("F.prg", 3) + Totals(3, 3), 0);
  EXPECT_EQ(ReadFile(box, "F.FUN"),
            ReportOf({ReportLine("One", "F.prg", 1, 'F'), ReportLine("Three", "F.prg", 3, 'P'),
                      ReportLine("Two", "F.prg", 2, 'P')}));
}

// Every source is read once; each is closed before the next is opened, which a limit of open
// files far below their number would catch.
TEST(HostileInputTest, TenThousandSourcesInSearchMode) {
  const int count = 10000;
  Sandbox box;
  std::vector<std::string> progress, report, files;
  for (int i = 0; i < count; ++i) {
    std::string digits = std::to_string(100000 + i).substr(1);
    WriteFile(box, "F" + digits + ".PRG", DosText({"PROC P" + digits, "* end"}));
    progress.push_back(Progress("F" + digits + ".prg", 2));
    report.push_back(ReportLine("P" + digits, "F" + digits + ".prg", 1, 'P'));
    files.push_back("F" + digits + ".PRG");
  }
  RunOptions options = WithArgs({}).WithTimeout(std::chrono::seconds(120));
  // A POSIX limit does not bind a Windows program under wine the same way.
  if (!ToolIsWindows()) options.LimitOpenFiles(64);
  RunResult run = RunTool(box, options);
  EXPECT_EQ(run.ExitCode, 0) << "signal " << run.Signal;
  EXPECT_EQ(run.Err, "");

  std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
  ASSERT_EQ(lines.size(), static_cast<size_t>(count) + 4) << run.Out.substr(0, 2000);
  EXPECT_EQ(lines[0] + lines[1], Head());
  EXPECT_EQ(lines[count + 2] + lines[count + 3], Totals(2 * count, count));
  // In the directory's own order, each file once.
  std::vector<std::string> shown(lines.begin() + 2, lines.begin() + 2 + count);
  const std::string first = shown[0];
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, progress);

  // Named after the first source found: "* * * Processing file -> F01234.prg   ...".
  const std::string reportName = first.substr(Opening("").size(), 6) + ".FUN";
  files.push_back(reportName);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(ListDir(box), files);
  EXPECT_EQ(ReadFile(box, reportName), ReportOf(report));
}

// NUL is an ordinary character: a megabyte of it, without a CR, is one line.
TEST(HostileInputTest, MegabyteOfNulBytes) {
  Sandbox box;
  WriteFile(box, "ZEROS.PRG", std::string(MiB, '\0'));
  ExpectRun(RunTool(box, WithArgs({"ZEROS.PRG"})),
            Head() + Progress("Zeros.prg", 1) + Totals(1, 0), 0);
  EXPECT_EQ(ReadFile(box, "ZEROS.FUN"), ReportOf({}));
}

// A line costs the tool nothing beyond its read block, however long it is: the peak memory of
// a run over a 100 MB line is that of a run over a short one.
TEST(HostileInputTest, HundredMegabyteLineWithoutLineEnd) {
  Sandbox box;
  const std::string start = "FUNCTION Huge ";
  WriteFile(box, "SHORT.PRG", start + "x");
  WriteFile(box, "HUGE.PRG", start + std::string(100 * MiB - start.size(), 'x'));
  RunResult small = RunTool(box, WithArgs({"SHORT.PRG"}));
  ExpectRun(small, Head() + Progress("Short.prg", 1) + Totals(1, 1), 0);
  ASSERT_GT(small.PeakResident, 0u);
  // On one thread, and read in parts by readers, whose fixed memory ThreadSanitizer inflates
  // with its bookkeeping of every thread.
  for (const std::string workers : {"1", "4"}) {
    SCOPED_TRACE(workers + " workers");
    RunResult huge = RunTool(
        box, WithArgs({"HUGE.PRG"}).WithEnvironment("TOLVARN_WORKERS=" + workers).WithTimeout(std::chrono::seconds(60)));
    ExpectRun(huge, Head() + Progress("Huge.prg", 1) + Totals(1, 1), 0);
    EXPECT_EQ(ReadFile(box, "HUGE.FUN"), ReportOf({ReportLine("Huge", "Huge.prg", 1, 'F')}));
    if (ToolIsThreadSanitized() && workers != "1") continue;
    EXPECT_LE(huge.PeakResident, small.PeakResident + 16 * MiB)
        << "short line: " << small.PeakResident << " bytes at the peak";
  }
}

// A list whose every name is empty, with /dev/null as the standard input: each empty name is
// the standard input as a source, which holds no line; the report is named after the first.
TEST(HostileInputTest, ListOfEmptyNamesOverNullInput) {
  struct Case {
    const char* what;
    std::string argument;
    std::string list;
    int names;
  };
  const Case cases[] = {
      {"the list is the standard input itself: one empty name", "@", "", 1},
      {"a list of three empty lines", "@EMPTY.LST", "\r\n\r\n\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteFile(box, "EMPTY.LST", c.list);
    std::string console = Head();
    for (int i = 0; i < c.names; ++i) console += Progress("", 0);
    ExpectRun(RunTool(box, WithArgs({c.argument})), console + Totals(0, 0), 0);
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{".FUN", "EMPTY.LST"}));
    EXPECT_EQ(ReadFile(box, ".FUN"), ReportOf({}));
  }
}

// With descriptor 1 closed, the list, a source or the report could be given that number by the
// system and receive the console text. The run must fail and leave every file as it was.
TEST(HostileInputTest, ClosedStandardOutputWithAListOfSources) {
  struct Case {
    const char* what;
    bool inputClosed;
    const char* onWindows = nullptr;  // why the case is left out there
  };
  const Case cases[] = {
      {"standard input /dev/null", false},
      {"standard input closed too", true, WineFillsClosedStandardDescriptors},
  };
  for (const Case& c : cases) {
    if (SkipCaseOnWindows(c.what, c.onWindows)) continue;
    SCOPED_TRACE(c.what);
    Sandbox box;
    const std::map<std::string, std::string> files = {
        {"A.PRG", DosText({"FUNCTION Alpha", "PROC Aux"})},
        {"B.PRG", DosText({"PROCEDURE Beta"})},
        {"L.LST", DosText({"A.PRG", "B.PRG"})},
        {"A.FUN", "an older report\r\n"},
    };
    for (const auto& [name, bytes] : files) WriteFile(box, name, bytes);
    RunOptions options = WithArgs({"@L.LST"}).CloseOutput();
    if (c.inputClosed) options.CloseInput();
    RunResult run = RunTool(box, options);
    EXPECT_EQ(run.ExitCode, 101) << "signal " << run.Signal;
    EXPECT_EQ(run.Err, "");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.push_back(name);
      EXPECT_EQ(ReadFile(box, name), bytes) << name;
    }
    EXPECT_EQ(ListDir(box), names);
  }
}

}  // namespace
