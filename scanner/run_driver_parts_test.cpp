// A source named by itself and read in parts by readers must give exactly what the driver
// gives reading it alone: whatever line ends meet at the parts' borders, wherever its data
// end, wherever the disk fails for good, wherever memory runs out; and any other failure must
// end the run as a run can end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/entry_heap.h"
#include "runtime/testing/test_host.h"
#include "scanner/decl_list.h"
#include "scanner/run_driver.h"

namespace {

constexpr uint64_t Part = 65536;  // the parts of these runs: one block each
constexpr uint64_t Cap = HeapReserve + (uint64_t{256} << 20);  // enough to read ahead

// Comment and declaration lines up to exactly Size bytes.
void PadTo(std::string& text, size_t size) {
  for (int i = 0; text.size() < size; ++i) {
    const size_t left = size - text.size();
    if (left == 1) {
      text += '\r';  // a line that ends at CR alone
      break;
    }
    std::string line = i % 4 == 0 ? "PROC F" + std::to_string(text.size()) + " " : "* ";
    line.resize(std::min<size_t>(left - 2, 60), '*');
    text += line + "\r\n";
  }
}

// The same bytes put just before each border of the first parts, then a tail.
std::string AtEachBorder(long before, const std::string& bytes, int parts = 5) {
  std::string text;
  for (int k = 1; k < parts; ++k) {
    PadTo(text, static_cast<size_t>(static_cast<long>(k * Part) + before));
    text += bytes;
  }
  PadTo(text, text.size() + 3000);
  return text + "FUNCTION Tail\r\n";
}

struct Outcome {
  int Status = -1;
  std::string Console;
  std::optional<std::string> Report;
  int Opens = 0;  // of the source, by the driver and the readers
  bool Injected = false;  // the planned failure was met
};

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReadInPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Home = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvarn-parts-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    std::filesystem::current_path(Dir);
  }
  void TearDown() override {
    std::filesystem::current_path(Home);
    std::filesystem::remove_all(Dir);
  }

  static void Source(const std::string& bytes) {
    std::ofstream(SourceName, std::ios::binary) << bytes;
  }

  // A run over the source with Processors as the host's count (1: the driver alone), after
  // Plan has set up the host and the run.
  static Outcome Run(unsigned processors,
                     const std::function<void(TestHost&, RunState&)>& plan = nullptr) {
    Outcome outcome;
    {
      TestHost host;
      host.MemoryCap = Cap;
      host.Processors = processors;
      auto run = std::make_unique<RunState>();
      run->Feed.PartBytes = Part;
      if (plan) plan(host, *run);
      try {
        const char* const arguments[] = {SourceName};
        RunDriver(*run, host, arguments);
      } catch (const ExitCalled& exit) {
        outcome.Status = exit.Status;
      }
      outcome.Console = host.Output;
      outcome.Injected = host.Inject.Reached;
      for (const HostCall& call : host.Calls)
        outcome.Opens += call.Kind == CallKind::OpenRead && call.Failure == 0;
    }
    if (std::filesystem::exists("BIG.FUN")) {
      outcome.Report = Slurp("BIG.FUN");
      std::filesystem::remove("BIG.FUN");
    }
    return outcome;
  }

  static void ExpectSame(const Outcome& parts, const Outcome& alone) {
    EXPECT_EQ(parts.Status, alone.Status);
    EXPECT_EQ(parts.Console, alone.Console);
    EXPECT_EQ(parts.Report, alone.Report);
  }

  static constexpr const char* SourceName = "BIG.PRG";
  std::filesystem::path Home;
  std::filesystem::path Dir;
};

TEST_F(ReadInPartsTest, LineEndsAtTheBordersOfTheParts) {
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const std::string longName(200000, 'x');
  const Case cases[] = {
      {"the LF of a line end at the border", AtEachBorder(-8, "PROC Ab\r\nFUNC Next\r\n")},
      {"a CR LF just before the border", AtEachBorder(-9, "PROC Ab\r\nFUNC AtBorder\r\n")},
      {"a CR just before the border, no LF", AtEachBorder(-8, "PROC Ab\rFUNC AtBorder\r\n")},
      {"a CR at the border", AtEachBorder(0, "\rPROC Cr\r\n")},
      {"CR CR LF across the border", AtEachBorder(-1, "\r\r\nPROC Cr\r\n")},
      {"a declaration across the border", AtEachBorder(-6, "PROC Across(x)\r\n")},
      {"an LF alone just after the border", AtEachBorder(-4, "PROC L\nF\r\n")},
      {"an LF alone just before the border", AtEachBorder(-1, "\nPROC Lf\n")},
      {"an LF alone at the border", AtEachBorder(0, "\nPROC Lf\n")},
      {"LF CR across the border", AtEachBorder(-1, "\n\rPROC LfCr\n")},
      {"CR CR across the border", AtEachBorder(-1, "\r\rPROC CrCr\r")},
      {"a declaration ended by LF across the border", AtEachBorder(-6, "PROC Across(x)\n")},
      {"LF line ends throughout", [] {
         std::string text = AtEachBorder(-8, "PROC Ab\r\nFUNC Next\r\n", 7);
         std::string lf;
         for (size_t i = 0; i < text.size(); ++i)
           if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
         return lf;
       }()},
      {"a byte-order mark at the start", "\xEF\xBB\xBF" + AtEachBorder(-8, "PROC Ab\nFUNC N\r\n")},
      {"a line of more than 133 characters across the border",
       AtEachBorder(-70, "PROC " + std::string(200, 'y') + "\r\n")},
      {"a line over several parts, with parts that no line starts in",
       AtEachBorder(-100, "FUNC Long" + longName + "\r\nPROC After\r\n", 3)},
      {"a Ctrl-Z in a middle part", [] {
         std::string text = AtEachBorder(-8, "PROC Ab\r\n");
         text[2 * Part + 100] = '\x1A';
         return text;
       }()},
      {"a Ctrl-Z just before a border", [] {
         std::string text = AtEachBorder(-8, "PROC Ab\r\n");
         text[3 * Part - 1] = '\x1A';
         return text;
       }()},
      {"no line end after the last line", AtEachBorder(-8, "PROC Ab\r\n") + "PROC Last"},
      {"an empty last part", [] {
         std::string text;
         PadTo(text, 3 * Part);
         return text;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Source(c.Bytes);
    const Outcome alone = Run(1);
    const Outcome parts = Run(4);
    ASSERT_EQ(alone.Status, 0) << alone.Console;
    ExpectSame(parts, alone);
    EXPECT_GT(parts.Opens, 2) << "the source was read in parts";
  }
}

// The file is cut short at the end of a part just before its reader reads the line that runs
// on into the next part (the parts after it read whole, before the cut): the run gives what a
// run on one thread gives of the file cut there, whose last line is the one cut short, and
// reads no part after it.
TEST_F(ReadInPartsTest, FileCutShortUnderOneOfItsParts) {
  const std::string text = AtEachBorder(-6, "PROC Across(x)\r\n", 6);
  for (uint64_t part = 0; part < 4; ++part) {
    SCOPED_TRACE("cut at the end of part " + std::to_string(part));
    const uint64_t cut = (part + 1) * Part;
    Source(text.substr(0, cut));
    const Outcome shorter = Run(1);
    ASSERT_EQ(shorter.Status, 0);
    Source(text);
    // One reader takes the parts in order: the driver's open is the first, part P's the
    // (P + 2)th. Two threads in all, whatever two processors would start by themselves:
    // with two readers the parts' opens come in either order.
    const Outcome parts = Run(2, [&](TestHost& host, RunState& run) {
      run.Feed.Workers = 2;
      host.ShortOpen = static_cast<uint32_t>(part + 2);
      host.ShortSize = cut;
    });
    ExpectSame(parts, shorter);
  }
}

// A report of more entries than one block holds is written by all threads, each a piece of the
// order merged from every block: the same bytes as the report of one thread.
TEST_F(ReadInPartsTest, ReportOfManyBlocksWrittenByAllThreads) {
  std::string text;
  for (int i = 0; i < 30000; ++i)
    text += (i % 3 ? "PROC " : "function ") + std::to_string((i * 7919) % 10007).insert(0, 1, 'N') +
            (i % 5 ? "(x)\r\n" : "\n");
  Source(text);
  auto smallBlocks = [](TestHost&, RunState& run) { run.List.Shift = 12; };  // 4,096 entries
  const Outcome alone = Run(1, smallBlocks);
  ASSERT_EQ(alone.Status, 0) << alone.Console;
  ExpectSame(Run(4, smallBlocks), alone);
}

// A place on the disk that never reads: the run stops at the same check of the same line, with
// the same console, wherever the place lies, as the driver alone stops there.
TEST_F(ReadInPartsTest, DiskThatFailsForGood) {
  Source(AtEachBorder(-8, "PROC Ab\r\nFUNC Next\r\n") + "FUNC Long" + std::string(150000, 'x') +
         "\r\nPROC After\r\n");
  const uint64_t places[] = {0,        100,          Part - 2,     Part - 1, Part,
                             Part + 1, 2 * Part + 7, 3 * Part - 1, 5 * Part + 9, 6 * Part + 3};
  for (uint64_t bad : places) {
    SCOPED_TRACE("bad byte at " + std::to_string(bad));
    auto plan = [bad](TestHost& host, RunState&) { host.BadOffset = bad; };
    const Outcome alone = Run(1, plan);
    ASSERT_EQ(alone.Status, 161) << alone.Console;
    ExpectSame(Run(4, plan), alone);
  }
}

// Memory that gives out at a declaration in the first, a middle or the last part.
TEST_F(ReadInPartsTest, MemoryRunsOutAtTheSameDeclaration) {
  Source(AtEachBorder(-6, "PROC Across(x)\r\n"));
  for (size_t blocks : {1, 20, 45, 67}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks of 16 slots");
    auto plan = [blocks](TestHost& host, RunState& run) {
      host.BlockLimit = blocks;
      run.List.Shift = 4;
    };
    const Outcome alone = Run(1, plan);
    ASSERT_EQ(alone.Status, 1) << alone.Console;
    ASSERT_NE(alone.Console.find("Out of memory"), std::string::npos) << alone.Console;
    ExpectSame(Run(4, plan), alone);
  }
}

// A break while the parts are read ends the run at once with nothing more on the console.
TEST_F(ReadInPartsTest, BreakWhileThePartsAreRead) {
  Source(AtEachBorder(-6, "PROC Across(x)\r\n"));
  const std::string opened =
      Run(1, [](TestHost& host, RunState&) { host.BreakAfterReads = 1; }).Console;
  for (uint32_t reads : {1, 4, 9}) {
    SCOPED_TRACE("break after " + std::to_string(reads) + " reads");
    const Outcome parts =
        Run(4, [reads](TestHost& host, RunState&) { host.BreakAfterReads = reads; });
    EXPECT_EQ(parts.Status, 255);
    EXPECT_EQ(parts.Console, opened);
    EXPECT_FALSE(parts.Report.has_value());
  }
}

// Any single call failing once: the run either does the whole job, byte for byte as the
// driver alone, or ends with a stop a run can end with.
TEST_F(ReadInPartsTest, EveryCallFailingOnce) {
  Source(AtEachBorder(-8, "PROC Ab\r\nFUNC Next\r\n"));
  const Outcome complete = Run(1);
  ASSERT_EQ(complete.Status, 0);
  struct Kind {
    CallKind Call;
    FailureNumber Failure;
  };
  const Kind kinds[] = {{CallKind::OpenRead, 4}, {CallKind::Read, 161}, {CallKind::Read, 100},
                        {CallKind::Close, 160},  {CallKind::StartThread, 0},
                        {CallKind::AllocateBlock, 0}};
  int reached = 0;
  for (const Kind& kind : kinds) {
    for (uint32_t n = 1; n < 2000; ++n) {
      SCOPED_TRACE(std::string(CallKindName(kind.Call)) + " #" + std::to_string(n));
      const Outcome outcome = Run(4, [&](TestHost& host, RunState&) {
        FailCall(host, kind.Call, n, kind.Failure);
      });
      if (outcome.Status == 0) {
        EXPECT_EQ(outcome.Console, complete.Console);
        EXPECT_EQ(outcome.Report, complete.Report);
      } else if (outcome.Status == 1) {
        const bool own = outcome.Console.ends_with("Program Aborted\r\n") ||
                         outcome.Console.find("Out of memory") != std::string::npos;
        EXPECT_TRUE(own) << outcome.Console;
        EXPECT_FALSE(outcome.Report.has_value());
      } else {
        // "Runtime error NNN at SSSS:OOOO." after text that the complete run prints too.
        const size_t line = outcome.Console.rfind("Runtime error ");
        ASSERT_NE(line, std::string::npos) << outcome.Console;
        char number[8];
        std::snprintf(number, sizeof number, "%03d", outcome.Status);
        EXPECT_EQ(outcome.Console.substr(line + 14, 3), number);
        EXPECT_TRUE(complete.Console.starts_with(outcome.Console.substr(0, line)));
      }
      if (!outcome.Injected || HasFailure()) break;  // past the last call of its kind
      ++reached;
    }
  }
  EXPECT_GT(reached, 0);
}

}  // namespace
