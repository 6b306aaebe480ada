// Runs with readers beside the run driver against the run on one thread (TOLVARN_WORKERS=1),
// which is the reference: a complete run over many sources, and each way a run can stop at
// its first, a middle and its last source, must come out byte for byte the same: console,
// exit status, report and every other file.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {

using namespace std::chrono_literals;

constexpr int SourceCount = 40;
constexpr int Positions[] = {0, SourceCount / 2, SourceCount - 1};

std::string SourceName(int i) {
  std::string name = std::to_string(100 + i);
  name[0] = 'S';
  return name + ".PRG";
}

// Forty small sources named by L.LST; the one at Odd is whatever Make puts there.
struct Tree {
  std::vector<std::string> Names;
};

Tree MakeTree(const Sandbox& box, int odd, const std::function<std::string(const Sandbox&)>& make) {
  Tree tree;
  for (int i = 0; i < SourceCount; ++i) {
    if (i == odd) {
      tree.Names.push_back(make(box));
      continue;
    }
    tree.Names.push_back(SourceName(i));
    std::vector<std::string> lines;
    for (int k = 0; k <= i % 5; ++k) lines.push_back("PROCEDURE P" + std::to_string(i * 10 + k));
    lines.push_back("* body");
    lines.push_back("FUNCTION Shared");  // the same name in every source
    WriteFile(box, tree.Names.back(), DosText(lines));
  }
  WriteFile(box, "L.LST", DosText(tree.Names));
  return tree;
}

// What a run leaves: every file of its directory with its bytes.
std::map<std::string, std::string> Files(const Sandbox& box) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(box)) {
    struct stat st;
    if (::lstat(box.Path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files[name] = ReadFile(box, name);
    else
      files[name] = "(not a file)";
  }
  return files;
}

struct Outcome {
  RunResult Run;
  std::map<std::string, std::string> Left;
};

// Runs the same job with Workers threads in a fresh directory set up by Setup; Act, when
// given, does something to the running tool before it is waited for.
Outcome RunWith(const char* workers, const std::function<void(const Sandbox&)>& setup,
                const RunOptions& base,
                const std::function<void(Child&, const Sandbox&)>& act = nullptr) {
  Sandbox box;
  setup(box);
  RunOptions options = base;
  options.WithEnvironment(std::string("TOLVARN_WORKERS=") + workers);
  Child child = Launch(box, options);
  if (act) act(child, box);
  Outcome outcome{Finish(child), {}};
  outcome.Left = Files(box);
  return outcome;
}

void ExpectSame(const Outcome& readers, const Outcome& alone) {
  EXPECT_EQ(readers.Run.ExitCode, alone.Run.ExitCode) << "signal " << readers.Run.Signal;
  EXPECT_EQ(readers.Run.Signal, 0);
  // The capacity figure follows the memory the system has at each start, run by run.
  EXPECT_EQ(MaskCapacity(readers.Run.Out), MaskCapacity(alone.Run.Out));
  EXPECT_EQ(readers.Run.Err, "");
  EXPECT_EQ(alone.Run.Err, "");
  EXPECT_EQ(readers.Left, alone.Left);
}

// The run with readers, once it has been held to the run without.
RunResult Compare(const std::function<void(const Sandbox&)>& setup, const RunOptions& options,
                  const std::function<void(Child&, const Sandbox&)>& act = nullptr) {
  Outcome alone = RunWith("1", setup, options, act);
  Outcome readers = RunWith("4", setup, options, act);
  ExpectSame(readers, alone);
  return readers.Run;
}

// A run that stopped out of memory with a budget that let it read ahead (128 MiB, less the
// readers' share): at least as many declarations fit as the capacity line said, but for the
// one its rounding may add.
void ExpectOutOfMemoryWithReaders(const RunResult& run) {
  EXPECT_EQ(run.ExitCode, 1);
  const std::string stop = "Out of memory, Unable to continue process (Too many functions)\r\n";
  const size_t at = run.Out.find(stop);
  ASSERT_NE(at, std::string::npos) << Shown(run.Out);
  const uint64_t figure = CapacityFigure(run.Out).value_or(0);
  // So high a figure is left only of a budget that let readers run.
  EXPECT_GE(figure, (uint64_t{128} << 20) / 57) << "too tight a limit for the readers";
  const auto totals = ParseTotals(std::string_view(run.Out).substr(at + stop.size()));
  ASSERT_TRUE(totals) << Shown(run.Out);
  EXPECT_GE(totals->second + 1, figure) << "the capacity line promised more than fits";
}


TEST(ReadAheadTest, CompleteRunOfManySources) {
  Compare([](const Sandbox& box) { MakeTree(box, -1, nullptr); }, WithArgs({"@L.LST"}));
  // The search, too, in the directory's own order.
  Compare(
      [](const Sandbox& box) {
        MakeTree(box, -1, nullptr);
        ::unlink(box.Path("L.LST").c_str());
      },
      WithArgs({}));
}

// Thousands of entries in sources whose names are Cyrillic, two bytes a character, in a folder
// of such a name: the lines take more bytes than the file column has characters, and the
// threads that write them in parts give the very bytes of one worker, report and tags alike.
TEST(ReadAheadTest, ManyEntriesInSourcesOfNonAsciiNames) {
  if (ToolIsWindows()) GTEST_SKIP() << "Windows names' widths are their bytes";
  const auto setup = [](const Sandbox& box) {
    const std::string folder = "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82\xD1\x8B";  // Проекты
    MakeDir(box, folder);
    std::string list;
    for (int f = 0; f < 4; ++f) {
      std::string name = folder + "/";
      for (int i = 0; i < 20; ++i) name += "\xD1\x84";  // ф
      name += std::to_string(f) + ".prg";
      std::string text;
      for (int i = 0; i < 3000; ++i) text += "FUNCTION F" + std::to_string(f * 10000 + i) + "()\r\n";
      WriteFile(box, name, text);
      list += name + "\n";
    }
    WriteFile(box, "L.LST", list);
  };
  Compare(setup, WithArgs({"@L.LST"}).WithEnvironment("TOLVARN_REPORT=ALL.FUN"));
  Compare(setup, WithArgs({"@L.LST"}).WithEnvironment("TOLVARN_TAGS=tags"));
}

// Sources named on the command line, lists among them (one on disk, one on the standard input,
// read in turn), the standard input as a source of its own.
TEST(ReadAheadTest, ArgumentsWithListsAmongThem) {
  std::vector<std::string> args;
  for (int i = 0; i < SourceCount; i += 3) args.push_back(SourceName(i));
  args.insert(args.begin() + 3, "@L.LST");
  args.insert(args.begin() + 6, "@");
  args.push_back(SourceName(1));
  std::string typed;
  for (int i = 2; i < 12; i += 4) typed += SourceName(i) + "\r\n";
  Compare([](const Sandbox& box) { MakeTree(box, -1, nullptr); }, WithArgs(args).FeedInput(typed));
  // A missing source among them stops both runs at the same place.
  args.insert(args.begin() + 8, "NOPE.PRG");
  Compare([](const Sandbox& box) { MakeTree(box, -1, nullptr); }, WithArgs(args).FeedInput(typed));
}

TEST(ReadAheadTest, SourceThatCannotBeOpened) {
  for (int at : Positions) {
    SCOPED_TRACE("source " + std::to_string(at));
    Compare([at](const Sandbox& box) { MakeTree(box, at, [](const Sandbox&) { return "NOPE.PRG"; }); },
            WithArgs({"@L.LST"}));
  }
}

// An ordinary file whose read fails: the tool's own memory from its start, where nothing is
// mapped.
TEST(ReadAheadTest, SourceThatCannotBeRead) {
  for (int at : Positions) {
    SCOPED_TRACE("source " + std::to_string(at));
    Compare(
        [at](const Sandbox& box) {
          MakeTree(box, at, [](const Sandbox&) { return "/proc/self/mem"; });
        },
        WithArgs({"@L.LST"}));
  }
}

// A FIFO whose writer never comes: the tool waits there, having printed what comes before,
// and a break ends the run.
TEST(ReadAheadTest, BreakWhileWaitingForASource) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  for (int at : Positions) {
    SCOPED_TRACE("source " + std::to_string(at));
    Compare(
        [at](const Sandbox& box) {
          MakeTree(box, at, [](const Sandbox& b) {
            EXPECT_EQ(::mkfifo(b.Path("WAIT.PRG").c_str(), 0644), 0);
            return "WAIT.PRG";
          });
        },
        WithArgs({"@L.LST"}), [](Child& child, const Sandbox&) {
          EXPECT_TRUE(WaitUntilBlocked(child, 10s));
          ::kill(child.Pid, SIGINT);
        });
  }
}

// The tightest address-space limit under which a run surely reads ahead (the readers want a
// budget of 128 MiB, then take 10 MiB of it) with a little to spare: as few declarations as
// can be while the readers run, since each costs time in an instrumented build.
rlim_t ReadAheadLimit() {
  static const rlim_t limit = [] {
    const uint64_t used = StartedAddressSpace();
    EXPECT_GT(used, 0u);
    return static_cast<rlim_t>(used + (uint64_t{1} << 20) + (uint64_t{128} << 20) +
                               (uint64_t{10} << 20) + (uint64_t{6} << 20));
  }();
  return limit;
}

// More "PROC A" lines than fit under ReadAheadLimit.
std::string TooManyDeclarations() {
  std::string text;
  for (int i = 0; i < 3000000; ++i) text += "PROC A\r\n";
  return text;
}

// Writes Bytes into the FIFO at Path as its writer, once the tool has it open for reading (a
// test never waits for a reader that does not come).
void SendThroughFifo(const std::string& path, const std::string& bytes) {
  for (int tries = 0; tries < 1000; ++tries) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return;
  }
  ADD_FAILURE() << "nobody opened the FIFO " << path << " to read it";
}

// A low limit on open files: readers keep within what it leaves the run, which never stops for
// want of a descriptor a reader holds.
TEST(ReadAheadTest, LowLimitOnOpenFiles) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized() && !ToolIsThreadSanitized())
    GTEST_SKIP() << "UndefinedBehaviorSanitizer checks memory through a pipe of its own, which so "
                    "low a limit refuses it";
  if (ToolCountsCoverage())
    GTEST_SKIP() << "the counters of coverage are written into files of their own at the exit";
  auto setup = [](const Sandbox& box) {
    std::string list;
    for (int i = 0; i < 300; ++i) {
      const std::string name = std::to_string(1000 + i).insert(0, 1, 'F') + ".PRG";
      WriteFile(box, name, std::string("FUNCTION F").append(std::to_string(i)) + "\n* body\n");
      list += name + "\n";
    }
    WriteFile(box, "L.LST", list);
  };
  for (rlim_t limit : {6, 7, 8, 10, 12, 16}) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " open files");
    const RunOptions options = WithArgs({"@L.LST"}).LimitOpenFiles(limit);
    const Outcome alone = RunWith("1", setup, options);
    for (const char* workers : {"2", "4", "8"}) {
      SCOPED_TRACE(std::string(workers) + " threads");
      ExpectSame(RunWith(workers, setup, options), alone);
    }
    if (limit >= 8) {
      EXPECT_EQ(alone.Run.ExitCode, 0) << Shown(alone.Run.Out);
    }
  }
}

// A FIFO among the sources whose writer, while the run waits for it, changes what follows it
// and only then sends its data: the run must read what follows as a run on one thread does,
// after the data came. Readers read nothing past a source that may wait, and the list is read
// no further, until the run has passed it.
TEST(ReadAheadTest, WhatAWriterChangesBeforeItSends) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  struct Case {
    const char* What;
    std::function<void(const Sandbox&)> Change;
  };
  const Case cases[] = {
      {"a later source deleted", [](const Sandbox& b) { ::unlink(b.Path(SourceName(30)).c_str()); }},
      {"a declaration added to a later source",
       [](const Sandbox& b) { WriteFile(b, SourceName(25), "FUNCTION Added\r\n"); }},
      {"a name added to the list",
       [](const Sandbox& b) {
         WriteFile(b, "L.LST", ReadFile(b, "L.LST") + SourceName(3) + "\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Compare(
        [](const Sandbox& box) {
          MakeTree(box, 10, [](const Sandbox& b) {
            EXPECT_EQ(::mkfifo(b.Path("WAIT.PRG").c_str(), 0644), 0);
            return "WAIT.PRG";
          });
        },
        WithArgs({"@L.LST"}), [&](Child& child, const Sandbox& box) {
          EXPECT_TRUE(WaitUntilBlocked(child, 10s));
          c.Change(box);
          SendThroughFifo(box.Path("WAIT.PRG"), "PROC Sent\r\n");
        });
  }
}

// The report is decided against every file the run read when it is opened: a source that
// came to bear the report's name while the run waited is not written over.
TEST(ReadAheadTest, ASourceThatAppearsUnderTheReportsName) {
  if (ToolIsWindows()) GTEST_SKIP() << NoFifosOnWindows;
  const RunResult run = Compare(
      [](const Sandbox& box) {
        EXPECT_EQ(::mkfifo(box.Path("P").c_str(), 0644), 0);
        WriteFile(box, "L.LST", "P\nP.FUN\n");
      },
      WithArgs({"@L.LST"}), [](Child& child, const Sandbox& box) {
        EXPECT_TRUE(WaitUntilBlocked(child, 10s));
        WriteFile(box, "P.FUN", "PROC Mine\r\n");
        SendThroughFifo(box.Path("P"), "PROC Sent\r\n");
      });
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find("Report file P.FUN is one of the sources, not overwritten"),
            std::string::npos)
      << Shown(run.Out);
}

// Under an address-space limit that still lets the run read ahead, the source at the place
// tried declares more than fits: the run stops out of memory at the same declaration.
class ReadAheadOutOfMemoryTest : public ::testing::TestWithParam<int> {};

TEST_P(ReadAheadOutOfMemoryTest, StopsAtTheSameDeclaration) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  const int at = GetParam();
  static const std::string many = TooManyDeclarations();
  ExpectOutOfMemoryWithReaders(Compare(
      [at](const Sandbox& box) {
        MakeTree(box, at, [](const Sandbox& b) {
          WriteFile(b, "MANY.PRG", many);
          return "MANY.PRG";
        });
      },
      WithArgs({"@L.LST"}).LimitAddressSpace(ReadAheadLimit()).WithTimeout(60s)));
}

// The same of a tags file, where the scope of a class's member is kept beside its entry: the
// readers' tags go into the list many at a time, scopes and all, while the last block has room
// for them, then one at a time, and the run stops at the same one.
TEST_P(ReadAheadOutOfMemoryTest, TagsWithScopesStopAtTheSameDeclaration) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  const int at = GetParam();
  static const std::string many = [] {
    std::string text = "unit Many;\ninterface\ntype\n  TMembersOfAClassWithALongName = class\n";
    for (int i = 0; i < 1500000; ++i) text += "    F: Integer;\n";
    return text + "  end;\nimplementation\nend.\n";
  }();
  const RunResult run = Compare(
      [at](const Sandbox& box) {
        MakeTree(box, at, [](const Sandbox& b) {
          WriteFile(b, "MANY.pas", many);
          return "MANY.pas";
        });
      },
      WithArgs({"@L.LST"})
          .WithEnvironment("TOLVARN_TAGS=tags")
          .LimitAddressSpace(ReadAheadLimit())
          .WithTimeout(60s));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find("Out of memory, Unable to continue process (Too many functions)\r\n"),
            std::string::npos)
      << Shown(run.Out);
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleAndLastSource, ReadAheadOutOfMemoryTest,
                         ::testing::ValuesIn(Positions));

// One large source named by itself is read in parts by the readers, whatever its lines are
// like where the parts meet, and wherever its data end.
TEST(ReadAheadTest, OneLargeSourceReadInParts) {
  auto large = [](bool ctrlZ) {
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) {
      switch (i % 7) {
        case 0: text += "PROCEDURE P" + std::to_string(i) + "\r\n"; break;
        case 1: text += "  func F" + std::to_string(i) + "(x)\r"; break;  // a CR alone ends it
        case 2: text += "* " + std::string(static_cast<size_t>(i % 300), '-') + "\r\n"; break;
        case 3: text += "Function Shared\r\n"; break;
        case 4: text += "proc " + std::string(static_cast<size_t>(i % 5000), 'n') + "\r\n"; break;
        case 5: text += "x := 1\n\r\n"; break;
        default: text += "\r\n"; break;
      }
    }
    if (ctrlZ) text[text.size() / 2] = '\x1A';
    return text;
  };
  for (bool ctrlZ : {false, true}) {
    SCOPED_TRACE(ctrlZ ? "a Ctrl-Z in the middle" : "the whole source");
    Compare([&](const Sandbox& box) { WriteFile(box, "LARGE.PRG", large(ctrlZ)); },
            WithArgs({"LARGE.PRG"}));
  }
}

// Every kind of line end (CR LF, CR alone, LF alone, LF CR) across each border a read makes:
// the 64 KiB blocks of disk files, the 128-byte pieces of a source on the standard input and
// the 256 KiB parts of one large source; with readers as on one thread, byte for byte.
TEST(ReadAheadTest, LineEndsOfEveryKindAtEveryBorder) {
  const std::string ends[] = {"\r\n", "\r", "\n", "\n\r"};
  // Lines of every kind, with each kind's line end starting on the last byte before every
  // multiple of Border, up to Size bytes.
  auto text = [&](size_t border, size_t size) {
    std::string out;
    for (size_t k = 1; out.size() < size; ++k) {
      const std::string& end = ends[k % 4];
      while (out.size() + 40 < k * border - 1) {
        out += (out.size() / 40 % 3 == 0 ? "PROC P" : "* c") + std::to_string(out.size());
        out += ends[out.size() % 4];
      }
      std::string line = "FUNCTION B" + std::to_string(k) + " ";
      line.resize(k * border - 1 - out.size(), 'x');
      out += line + end;
    }
    return out;
  };
  Compare(
      [&](const Sandbox& box) {
        WriteFile(box, "BLOCKS.PRG", text(65536, 300000));
        WriteFile(box, "PIECES.PRG", text(128, 20000));
        WriteFile(box, "L.LST", "BLOCKS.PRG\n\nPIECES.PRG\r\n");
      },
      WithArgs({"@L.LST"}).FeedInput(text(128, 20000)));
  Compare([&](const Sandbox& box) { WriteFile(box, "PARTS.PRG", text(256 << 10, 3 << 20)); },
          WithArgs({"PARTS.PRG"}));
}

// The same for memory that runs out in the middle of the one large source.
TEST(ReadAheadTest, OutOfMemoryInOneLargeSource) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  ExpectOutOfMemoryWithReaders(
      Compare([](const Sandbox& box) { WriteFile(box, "MANY.PRG", TooManyDeclarations()); },
              WithArgs({"MANY.PRG"}).LimitAddressSpace(ReadAheadLimit()).WithTimeout(60s)));
}

}  // namespace
