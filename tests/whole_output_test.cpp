// The output whole or untouched: the report, the tags file and the TAGS file written over an
// older one, longer or shorter, with the run killed at random moments by each signal that may
// end it, while another program reads the file all the time; and what the new file keeps of the
// old one (its permissions, its owner, a link to it), and the files it is written into directly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

using Clock = std::chrono::steady_clock;

// A tree whose report and tags file take the run a few tens of milliseconds to make.
void WriteTree(const Sandbox& box) {
  std::string list;
  for (int f = 0; f < 20; ++f) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      text += i % 2 ? "FUNCTION Fn" : "PROCEDURE Pr";
      text += std::to_string(f * 7919 + i * 31);
      text += "()\r\n   RETURN NIL\r\n";
    }
    std::string name = std::to_string(f);
    name.insert(0, 1, 'S').append(".PRG");
    WriteFile(box, name, text);
    list += name + "\n";
  }
  WriteFile(box, "LIST", list);
}

// An output the runs write over, and what may ever be read under its name: an old file, longer
// or shorter than the new one, or the new one.
struct Output {
  const char* Name;
  std::vector<std::string> Environment;
  std::string Longer, Shorter, New;
};

// Puts Bytes under Name at once, as the tool itself does, so that the reader never sees it
// written half-way by the test either.
void PutWhole(const Sandbox& box, const std::string& name, const std::string& bytes) {
  WriteFile(box, name + ".test-new", bytes);
  ASSERT_EQ(std::rename(box.Path(name + ".test-new").c_str(), box.Path(name).c_str()), 0);
}

// Reads every output again and again, as an editor that reloads it would, until told to stop;
// counts the reads that found anything but one of the files that may stand there.
struct Reader {
  Reader(const Sandbox& box, const std::vector<Output>& outputs)
      : Box(box), Outputs(outputs), Thread([this] { Run(); }) {}
  ~Reader() {
    Stop = true;
    Thread.join();
  }
  void Run() {
    while (!Stop) {
      for (const Output& output : Outputs) {
        const std::string bytes = ReadFileQuietly(Box.Path(output.Name));
        ++Reads;
        if (bytes != output.Longer && bytes != output.Shorter && bytes != output.New) ++Mixed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static std::string ReadFileQuietly(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "<none>";
    std::string bytes;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    std::fclose(file);
    return bytes;
  }
  const Sandbox& Box;
  const std::vector<Output>& Outputs;
  std::atomic<bool> Stop{false};
  std::atomic<uint64_t> Reads{0}, Mixed{0};
  std::thread Thread;
};

TEST(WholeOutputTest, KilledAtRandomMomentsTheOldFileOrTheNewOneWhole) {
  Sandbox box;
  WriteTree(box);
  std::vector<Output> outputs = {
      {"S0.FUN", {}, {}, {}, {}},
      {"tags", {"TOLVARN_TAGS=tags"}, {}, {}, {}},
      // Not "TAGS", which is "tags" on Windows.
      {"emacs.TAGS", {"TOLVARN_ETAGS=emacs.TAGS"}, {}, {}, {}},
  };
  // The new files, from runs left alone; the old ones, one longer and one shorter. The kills
  // fall anywhere in a span that begins half as long again as a run at the median, so that
  // about a third come after the end; on a busy machine, and under Wine above all, runs take
  // longer than when they ran alone, so the span grows while ten runs in a row end before
  // their kill, and shrinks while ten in a row are killed before their end.
  std::vector<Clock::duration> times;
  for (Output& output : outputs) {
    RunOptions options = WithArgs({"@LIST"});
    for (const std::string& setting : output.Environment) options.WithEnvironment(setting);
    RunResult clean;
    for (int i = 0; i < 5; ++i) {
      const Clock::time_point start = Clock::now();
      clean = RunTool(box, options);
      times.push_back(Clock::now() - start);
    }
    ASSERT_EQ(clean.ExitCode, 0) << Shown(clean.Out);
    output.New = ReadFile(box, output.Name);
    ASSERT_GT(output.New.size(), 1000u);
    output.Shorter = output.New.substr(0, output.New.size() / 3);
    output.Shorter = output.Shorter.substr(0, output.Shorter.rfind('\n') + 1);
    output.Longer = output.New + output.New.substr(0, output.New.size() / 2);
    output.Longer = output.Longer.substr(0, output.Longer.rfind('\n') + 1);
  }
  const int runs = ToolIsWindows() ? 50 : 300;
  std::mt19937 random(20270102);
  std::sort(times.begin(), times.end());
  const int64_t median =
      std::chrono::duration_cast<std::chrono::microseconds>(times[times.size() / 2]).count();
  Reader reader(box, outputs);
  for (int signal : {SIGKILL, SIGTERM, SIGHUP}) {
    int olds = 0, news = 0, oldsInARow = 0, newsInARow = 0;
    int64_t span = median * 3 / 2;
    for (int i = 0; i < runs; ++i) {
      if (oldsInARow == 10) span = span * 3 / 2;
      if (newsInARow == 10) span = span * 2 / 3;
      if (oldsInARow == 10 || newsInARow == 10) oldsInARow = newsInARow = 0;
      const Output& output = outputs[i % 3];
      const std::string& old = i % 6 < 3 ? output.Longer : output.Shorter;
      SCOPED_TRACE(std::string(strsignal(signal)) + ", run " + std::to_string(i) + ", " +
                   output.Name);
      PutWhole(box, output.Name, old);
      RunOptions options = WithArgs({"@LIST"});
      for (const std::string& setting : output.Environment) options.WithEnvironment(setting);
      Child child = Launch(box, options);
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, span)(random)));
      ::kill(child.Pid, signal);
      const RunResult run = Finish(child);
      const std::string after = ReadFile(box, output.Name);
      ASSERT_TRUE(after == old || after == output.New)
          << "exit " << run.ExitCode << ", signal " << run.Signal << ": " << after.size()
          << " bytes, neither the old file (" << old.size() << ") nor the new one ("
          << output.New.size() << ")";
      (after == old ? olds : news)++;
      (after == old ? oldsInARow : newsInARow)++;
      (after == old ? newsInARow : oldsInARow) = 0;
      // A stop the tool sees leaves no file of its own; a kill it cannot see may leave the new
      // file beside the old one, unfinished, which the user may remove.
      std::vector<std::string> left = ListDir(box);
      const auto own = std::find_if(left.begin(), left.end(), [](const std::string& name) {
        return name.find(".tolvarn-") != std::string::npos;
      });
      if (own != left.end()) {
        EXPECT_TRUE(signal == SIGKILL || ToolIsWindows()) << "left " << *own;
        std::remove(box.Path(*own).c_str());
      }
      if (signal != SIGKILL && !ToolIsWindows() && run.Signal == 0 && after == old) {
        EXPECT_EQ(run.ExitCode, 128 + signal);
      }
    }
    std::cout << "[ killed  ] " << strsignal(signal) << ": " << runs << " runs, " << olds
              << " left the old file, " << news << " the new one" << std::endl;
    // The kills came before the end and after it.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
  }
  reader.Stop = true;
  std::cout << "[ read    ] " << reader.Reads << " reads beside the runs" << std::endl;
  EXPECT_EQ(reader.Mixed, 0u) << "a reader saw what was neither the old file nor the new one";
  EXPECT_GT(reader.Reads, 100u);
}

// The new file takes the old one's permissions and owner; a link of the output's name stays a
// link, and the file it leads to is replaced; another hard link of the old file keeps it.
TEST(WholeOutputTest, WhatTheNewFileKeepsOfTheOldOne) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX permissions, owners and links";
  Sandbox box;
  WriteFile(box, "A.PRG", "FUNCTION Alpha\r\n");
  const std::string report = std::string(ReportHeadings) + ReportLine("Alpha", "A.prg", 1, 'F');
  // Permissions, and the owner and group, where the run may set them (as root).
  WriteFile(box, "A.FUN", "old\r\n");
  ASSERT_EQ(::chmod(box.Path("A.FUN").c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(box.Path("A.FUN").c_str(), 65534, 65534), 0);
  }
  ExpectRun(RunTool(box, WithArgs({"A.PRG"})), Head() + Progress("A.prg", 1) + Totals(1, 1), 0);
  struct stat st;
  ASSERT_EQ(::stat(box.Path("A.FUN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(ReadFile(box, "A.FUN"), report);

  // A link, relative, to a file in another folder: the file is replaced, the link stays.
  MakeDir(box, "real");
  WriteFile(box, "real/x.fun", "old\r\n");
  ASSERT_EQ(::symlink("real/x.fun", box.Path("B.FUN").c_str()), 0);
  ExpectRun(RunTool(box, WithArgs({"A.PRG"}).WithEnvironment("TOLVARN_REPORT=B.FUN")),
            Head() + Progress("A.prg", 1) + Totals(1, 1), 0);
  ASSERT_EQ(::lstat(box.Path("B.FUN").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(box, "real/x.fun"), report);
  EXPECT_EQ(ListDir(box, "real"), (std::vector<std::string>{"x.fun"}));

  // A file of two names: the name given gets the new file, the other keeps the old one.
  WriteFile(box, "C.FUN", "old\r\n");
  ASSERT_EQ(::link(box.Path("C.FUN").c_str(), box.Path("other").c_str()), 0);
  ExpectRun(RunTool(box, WithArgs({"A.PRG"}).WithEnvironment("TOLVARN_REPORT=C.FUN")),
            Head() + Progress("A.prg", 1) + Totals(1, 1), 0);
  EXPECT_EQ(ReadFile(box, "C.FUN"), report);
  EXPECT_EQ(ReadFile(box, "other"), "old\r\n");
}

// A folder that takes no new file: the file in it, writable as it may be, cannot be replaced
// whole, and is left as it was.
TEST(WholeOutputTest, AFolderThatTakesNoNewFile) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX permissions make the folder read-only here";
  if (ToolCountsCoverage() && ::geteuid() == 0)
    GTEST_SKIP() << "the other user may not write the coverage counters of root's build";
  Sandbox box;
  ::chmod(box.Dir.c_str(), 0777);
  MakeDir(box, "ro");
  WriteFile(box, "A.PRG", "FUNCTION Alpha\r\n");
  WriteFile(box, "ro/A.FUN", "old\r\n");
  ::chmod(box.Path("ro/A.FUN").c_str(), 0666);
  ::chmod(box.Path("ro").c_str(), 0555);
  RunOptions options = WithArgs({"A.PRG"}).WithEnvironment("TOLVARN_REPORT=ro/A.FUN");
  if (::geteuid() == 0) options.AsUser(65534, 65534);  // root writes into any folder
  const RunResult run = RunTool(box, options);
  ::chmod(box.Path("ro").c_str(), 0755);
  if (run.ExitCode == 127 || run.ExitCode == 126)
    GTEST_SKIP() << "the tool cannot be run as another user here";
  ExpectRun(run, Head() + Progress("A.prg", 1) + Aborted("ro/A.FUN"), 1);
  EXPECT_EQ(ReadFile(box, "ro/A.FUN"), "old\r\n");
}

}  // namespace
