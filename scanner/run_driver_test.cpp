// Whole runs of the job in this process on the test host: the exact console and report of a
// run in each mode, then every failure the host can inject, at every point a run reaches it.
// Each run must do the whole job and exit 0, or say why it stopped and exit non-zero; and it
// must never change a source or the list file.
#include "scanner/run_driver.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "runtime/entry_heap.h"
#include "runtime/posix_host.h"
#include "runtime/name_match.h"
#include "runtime/testing/test_host.h"
#include "scanner/decl_list.h"

namespace {

struct Source {
  std::string Name;     // on disk
  std::string Display;  // on the console and in the report
  std::string Bytes;
  uint32_t Lines;
  std::vector<uint32_t> DeclLines;  // the lines that declare something, in order
};

const std::vector<Source>& Sources() {
  static const std::vector<Source> sources = {
      {"MAIN.PRG", "Main.prg",
       "* Main program of the sample\r\n"
       "PROCEDURE Main\r\n"
       "   DO Init\r\n"
       "RETURN\r\n"
       "\r\n"
       "FUNCTION OpenDbf( cName )\r\n"
       "RETURN .T.\r\n",
       7, {2, 6}},
      {"UTIL.PRG", "Util.prg",
       "proc Init\r\n"
       "return\r\n"
       "func Trim2; \r\n"
       "*  function in a comment\r\n"
       "FUNCTION init\r\n"
       "return nil\r\n",
       6, {1, 3, 5}},
      {"DRAW.PRG", "Draw.prg",
       "\tfunction\tDrawBox(nTop)\r\n"
       "  return nil\r\n"
       "Procedure _Frame\r\n"
       "function\r\n"
       "\x1A" "function Unread\r\n",
       4, {1, 3, 4}},
      {"SHAPES.PAS", "Shapes.pas",
       "program Shapes;\r\n"
       "procedure Draw(s: Shape);\r\n"
       "begin\r\n"
       "end;\r\n"
       "function Area(s: Shape): Real;\r\n"
       "begin\r\n"
       "end;",
       7, {2, 5}},
  };
  return sources;
}

const std::string ListFileName = "SOURCES.LST";
const std::string ListFileBytes = "MAIN.PRG\r\nUTIL.PRG\r\n";

// Every report row of every source, in report order, with the file it names.
struct Row {
  std::string File;
  std::string Text;
};
const std::vector<Row>& AllRows() {
  static const std::vector<Row> rows = {
      {"Shapes.pas", "Area                  Shapes.pas        5  F"},
      {"Draw.prg", "                      Draw.prg          4  F"},
      {"Draw.prg", "_Frame                Draw.prg          3  P"},
      {"Shapes.pas", "Draw                  Shapes.pas        2  P"},
      {"Draw.prg", "DrawBox               Draw.prg          1  F"},
      {"Util.prg", "Init                  Util.prg          1  P"},
      {"Util.prg", "init                  Util.prg          5  F"},
      {"Main.prg", "Main                  Main.prg          2  P"},
      {"Main.prg", "OpenDbf               Main.prg          6  F"},
      {"Util.prg", "Trim2                 Util.prg          3  F"},
  };
  return rows;
}

// The memory figures of every run but the memory tests: a capacity line of 6400.
constexpr uint64_t ReferenceCap = HeapReserve + 6400 * EntrySize;

const std::string Banner = " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder \r\n";
const std::string Aborted = "Program Aborted\r\n";
const std::string OutOfMemory = "Out of memory, Unable to continue process (Too many functions)\r\n";

std::string CapacityLine(uint64_t budget) {
  char line[96];
  std::snprintf(line, sizeof line, "%6llu functions can be processed with current memory supply.\r\n",
                static_cast<unsigned long long>(CapacityFigure(budget)));
  return line;
}

std::string Opening(const Source& source) { return "* * * Processing file -> " + source.Display; }

std::string Progress(const Source& source) {
  return Opening(source) + "   Lines Parsed = " + std::to_string(source.Lines) + "\r\n";
}

std::string Totals(uint32_t lines, uint32_t found) {
  return "Total Lines Parsed = " + std::to_string(lines) + "\r\nFunctions/Procedures found = " +
         std::to_string(found) + "\r\n";
}

// One way of choosing the sources, with what a complete run of it prints and writes.
struct RunConfig {
  std::string Label;
  std::optional<std::string> Argument;  // none: the search of the current directory
  std::vector<const Source*> Order;     // the sources in the order the run reads them
  std::string ReportName;
  std::vector<std::string> OpenNames;  // each OpenRead of the run, as "Could not open" names it

  // The console of a run that reads the first Count sources and ends in order.
  std::string Console(size_t count, uint64_t budget = ReferenceCap - HeapReserve) const {
    std::string text = Banner + CapacityLine(budget);
    uint32_t lines = 0, found = 0;
    for (size_t i = 0; i < count; ++i) {
      text += Progress(*Order[i]);
      lines += Order[i]->Lines;
      found += static_cast<uint32_t>(Order[i]->DeclLines.size());
    }
    return text + Totals(lines, found);
  }
  std::string Console() const { return Console(Order.size()); }

  // The report of the first Count sources.
  std::string Report(size_t count) const {
    std::string text = "  ***** Function/Procedure XREF *****\r\n \r\n";
    for (const Row& row : AllRows())
      for (size_t i = 0; i < count; ++i)
        if (row.File == Order[i]->Display) text += row.Text + "\r\n";
    return text;
  }
  std::string Report() const { return Report(Order.size()); }

  // The console up to the opening of source Index (from 0), before any message.
  std::string Before(size_t index, uint64_t budget = ReferenceCap - HeapReserve) const {
    std::string text = Banner + CapacityLine(budget);
    for (size_t i = 0; i < index; ++i) text += Progress(*Order[i]);
    return text;
  }
};

// The Nth call of Kind to fail with Failure; the sweep sets N.
Injection Planned(CallKind kind, FailureNumber failure, size_t shortCount = 0) {
  Injection inject;
  inject.Kind = kind;
  inject.Failure = failure;
  inject.ShortCount = shortCount;
  return inject;
}

// How the host is set up for one run.
struct Plan {
  bool OutputIsDevice = true;
  uint64_t MemoryCap = ReferenceCap;
  size_t BlockLimit = SIZE_MAX;
  Injection Inject;
  uint32_t BreakAfterReads = UINT32_MAX;
  uint64_t CountFrom = 0;  // where the run's line counters start
  unsigned Processors = 1;  // what the host tells: more than one lets the run read ahead
  unsigned Workers = 0;     // TOLVARN_WORKERS, 0 when it is not set
};

struct Outcome {
  int Status = -1;
  std::string Console;
  Injection Inject;
  std::optional<std::string> Report;
  std::vector<std::string> Changed;  // fixture files whose bytes differ, and files that appeared
  std::vector<HostCall> Calls;
};

// The recorded call that the injection hit.
const HostCall* InjectedCall(const Outcome& outcome) {
  uint32_t n = 0;
  for (const HostCall& call : outcome.Calls)
    if (call.Kind == outcome.Inject.Kind && ++n == outcome.Inject.Nth) return &call;
  return nullptr;
}

// The complete console less the bytes that an injected write to it refused or cut off: what
// reaches the console of a run that goes on, or is stopped, after that write.
std::string Reachable(const std::string& complete, const Outcome& outcome) {
  const HostCall* call = outcome.Inject.Reached ? InjectedCall(outcome) : nullptr;
  if (call == nullptr || call->Kind != CallKind::Write || call->Handle != Host::StandardOutputHandle)
    return complete;
  std::string text = complete;
  text.erase(outcome.Inject.OutputAtInjection + call->Done, call->Size - call->Done);
  return text;
}

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Label(const RunConfig& config, const Plan& plan, uint32_t n) {
  std::string label = config.Label + (plan.OutputIsDevice ? ", console" : ", redirected") +
                      ", " + CallKindName(plan.Inject.Kind) + " #" + std::to_string(n);
  if (plan.Inject.Kind == CallKind::Write && plan.Inject.Failure == 0)
    return label + " cut short";
  return label + " fails with " + std::to_string(plan.Inject.Failure);
}

class RunDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvarn-rd-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    std::filesystem::current_path(Dir);
    for (const Source& source : Sources()) Put(source.Name, source.Bytes);
    Put(ListFileName, ListFileBytes);

    const Source& main = Sources()[0];
    const Source& util = Sources()[1];
    const Source& shapes = Sources()[3];
    Search.Label = "search";
    for (const std::string& name : SearchOrder())
      for (const Source& source : Sources())
        if (source.Name == name) Search.Order.push_back(&source);
    ASSERT_EQ(Search.Order.size(), 3u);
    for (const Source* source : Search.Order) Search.OpenNames.push_back(source->Name);
    const std::string& first = Search.Order[0]->Name;
    Search.ReportName = first.substr(0, first.rfind('.')) + ".FUN";

    List.Label = "list";
    List.Argument = "@" + ListFileName;
    List.Order = {&main, &util};
    List.ReportName = "MAIN.FUN";
    List.OpenNames = {"@" + ListFileName, main.Name, util.Name};

    Single.Label = "single file";
    Single.Argument = shapes.Name;
    Single.Order = {&shapes};
    Single.ReportName = "SHAPES.FUN";
    Single.OpenNames = {shapes.Name};
  }

  void TearDown() override {
    std::filesystem::current_path(Saved);
    std::filesystem::remove_all(Dir);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // The *.PRG entries in the directory's own order, which is the order the search yields.
  static std::vector<std::string> SearchOrder() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(".");
    while (struct dirent* entry = ::readdir(dir))
      if (MatchesPattern(entry->d_name, "*.PRG")) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
  }

  // Runs the job once, then puts the directory back as it was.
  Outcome Run(const RunConfig& config, const Plan& plan) {
    Outcome outcome;
    {
      TestHost host;
      host.OutputIsDevice = plan.OutputIsDevice;
      host.MemoryCap = plan.MemoryCap;
      host.BlockLimit = plan.BlockLimit;
      host.Inject = plan.Inject;
      host.BreakAfterReads = plan.BreakAfterReads;
      auto run = std::make_unique<RunState>();
      run->CountFrom = plan.CountFrom;
      run->Feed.Workers = plan.Workers;
      host.Processors = plan.Processors;
      try {
        const char* argument = config.Argument ? config.Argument->c_str() : nullptr;
        RunDriver(*run, host,
                  std::span<const char* const>(&argument, config.Argument ? 1 : 0));
      } catch (const ExitCalled& exit) {
        outcome.Status = exit.Status;
      }
      EndSearch(host);
      outcome.Console = host.Output;
      outcome.Inject = host.Inject;
      outcome.Calls = host.Calls;
    }
    std::set<std::string> fixtures = {ListFileName};
    for (const Source& source : Sources()) {
      fixtures.insert(source.Name);
      if (Slurp(source.Name) != source.Bytes) outcome.Changed.push_back(source.Name);
    }
    if (Slurp(ListFileName) != ListFileBytes) outcome.Changed.push_back(ListFileName);
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::string name = entry.path().filename().string();
      if (name == config.ReportName) {
        outcome.Report = Slurp(name);
        std::filesystem::remove(name);
      } else if (!fixtures.contains(name)) {
        outcome.Changed.push_back(name);
        std::filesystem::remove_all(name);
      }
    }
    return outcome;
  }

  // What holds for every run, however it ended. Reference is the console of the complete run,
  // less what an injected failure kept from it.
  static void CheckPromise(const Outcome& outcome, const std::string& reference) {
    EXPECT_TRUE(outcome.Changed.empty()) << "changed or new: "
                                         << ::testing::PrintToString(outcome.Changed);
    const std::string& console = outcome.Console;
    if (outcome.Status == 0) {
      EXPECT_TRUE(outcome.Report.has_value()) << "a complete run leaves its report";
    } else if (outcome.Status == 1) {
      bool ownMessage = console.ends_with(Aborted) ||
                        console.ends_with("No PRG files found to process, Program aborted\r\n") ||
                        console.find(OutOfMemory) != std::string::npos;
      EXPECT_TRUE(ownMessage) << console;
      EXPECT_FALSE(outcome.Report.has_value()) << "no report after the tool's own refusal";
    } else {
      // "Runtime error NNN at SSSS:OOOO." and CR LF, after text the complete run also prints.
      const size_t lineSize = 33;
      ASSERT_GE(console.size(), lineSize) << console;
      std::string line = console.substr(console.size() - lineSize);
      char number[4];
      std::snprintf(number, sizeof number, "%03d", outcome.Status);
      EXPECT_EQ(line.substr(0, 14), "Runtime error ") << line;
      EXPECT_EQ(line.substr(14, 3), number) << line;
      EXPECT_EQ(line.substr(17, 4), " at ") << line;
      for (size_t i : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i])) || (line[i] >= 'A' && line[i] <= 'F'))
            << line;
      EXPECT_EQ(line.substr(25, 1), ":") << line;
      EXPECT_EQ(line.substr(30), ".\r\n") << line;
      EXPECT_TRUE(reference.starts_with(console.substr(0, console.size() - lineSize))) << console;
    }
  }

  // Fails the Nth call of Kind for N = 1, 2, ... until a run no longer reaches it; Expect
  // checks each injected run further. Returns the number of injection points exercised.
  template <typename Expect>
  int Sweep(const RunConfig& config, Plan plan, Expect expect) {
    for (uint32_t n = 1; n < 10000; ++n) {
      plan.Inject.Nth = n;
      SCOPED_TRACE(Label(config, plan, n));
      Outcome outcome = Run(config, plan);
      CheckPromise(outcome, Reachable(config.Console(), outcome));
      if (!outcome.Inject.Reached) {
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(outcome.Console, config.Console());
        EXPECT_EQ(outcome.Report, config.Report());
        return static_cast<int>(n - 1);
      }
      expect(outcome, n);
      if (HasFailure()) return static_cast<int>(n);  // one injection's story is enough to read
    }
    ADD_FAILURE() << "the runs never stopped reaching the injection point";
    return 0;
  }

  std::vector<const RunConfig*> Configs() const { return {&Search, &List, &Single}; }

  static void Tell(const char* kind, int points) {
    std::cout << "[ injected ] " << kind << ": " << points << " injection points\n";
    ::testing::Test::RecordProperty(std::string(kind) + "InjectionPoints", points);
  }

  std::filesystem::path Saved = std::filesystem::current_path();
  std::filesystem::path Dir;
  RunConfig Search, List, Single;
};

TEST_F(RunDriverTest, ConsoleAndReportOfASearchRun) {
  Outcome outcome = Run(Search, Plan{});
  EXPECT_EQ(outcome.Status, 0);
  std::string console = Banner + "  6400 functions can be processed with current memory supply.\r\n";
  for (const Source* source : Search.Order) console += Progress(*source);
  console += "Total Lines Parsed = 17\r\nFunctions/Procedures found = 8\r\n";
  EXPECT_EQ(outcome.Console, console);
  EXPECT_EQ(outcome.Report,
            "  ***** Function/Procedure XREF *****\r\n"
            " \r\n"
            "                      Draw.prg          4  F\r\n"
            "_Frame                Draw.prg          3  P\r\n"
            "DrawBox               Draw.prg          1  F\r\n"
            "Init                  Util.prg          1  P\r\n"
            "init                  Util.prg          5  F\r\n"
            "Main                  Main.prg          2  P\r\n"
            "OpenDbf               Main.prg          6  F\r\n"
            "Trim2                 Util.prg          3  F\r\n");
  EXPECT_TRUE(outcome.Changed.empty());
  // Disk files are read in whole blocks; the console went out at every statement end.
  for (const HostCall& call : outcome.Calls) {
    if (call.Kind == CallKind::Read) {
      EXPECT_EQ(call.Size, DiskBlockSize);
    }
    if (call.Kind == CallKind::Write && call.Handle != Host::StandardOutputHandle) {
      EXPECT_EQ(call.Size, Search.Report().size()) << "the report in one write at its close";
    }
  }
}

TEST_F(RunDriverTest, ConsoleAndReportOfAListRun) {
  for (bool device : {true, false}) {
    Plan plan;
    plan.OutputIsDevice = device;
    Outcome outcome = Run(List, plan);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Console,
              " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder \r\n"
              "  6400 functions can be processed with current memory supply.\r\n"
              "* * * Processing file -> Main.prg   Lines Parsed = 7\r\n"
              "* * * Processing file -> Util.prg   Lines Parsed = 6\r\n"
              "Total Lines Parsed = 13\r\n"
              "Functions/Procedures found = 5\r\n");
    EXPECT_EQ(outcome.Report,
              "  ***** Function/Procedure XREF *****\r\n"
              " \r\n"
              "Init                  Util.prg          1  P\r\n"
              "init                  Util.prg          5  F\r\n"
              "Main                  Main.prg          2  P\r\n"
              "OpenDbf               Main.prg          6  F\r\n"
              "Trim2                 Util.prg          3  F\r\n");
    EXPECT_TRUE(outcome.Changed.empty());
    std::vector<size_t> consoleWrites;
    for (const HostCall& call : outcome.Calls)
      if (call.Kind == CallKind::Write && call.Handle == Host::StandardOutputHandle)
        consoleWrites.push_back(call.Size);
    if (device) {
      // One write per statement: the banner, the capacity line, each opening and its count.
      EXPECT_EQ(consoleWrites, (std::vector<size_t>{64, 63, 33, 21, 33, 21, 25, 32}));
    } else {
      // Redirected: the banner at once, the rest in blocks: before the report is opened (which
      // may wait for the reader of a FIFO), and the totals at the end.
      EXPECT_EQ(consoleWrites, (std::vector<size_t>{64, 171, 57}));
    }
  }
}

TEST_F(RunDriverTest, ConsoleAndReportOfASingleFileRun) {
  Outcome outcome = Run(Single, Plan{});
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(outcome.Console,
            " Tolvarn 1.2   A Clipper and Pascal Procedure/Function finder \r\n"
            "  6400 functions can be processed with current memory supply.\r\n"
            "* * * Processing file -> Shapes.pas   Lines Parsed = 7\r\n"
            "Total Lines Parsed = 7\r\n"
            "Functions/Procedures found = 2\r\n");
  EXPECT_EQ(outcome.Report,
            "  ***** Function/Procedure XREF *****\r\n"
            " \r\n"
            "Area                  Shapes.pas        5  F\r\n"
            "Draw                  Shapes.pas        2  P\r\n");
}

// Lines past 2^32 in one source and in the run: no counter wraps, the console and the report
// print the whole numbers, and the report's line column widens for them. The counters start
// just below the wrap instead of after four billion lines read.
TEST_F(RunDriverTest, CountersGoPastTwoToThe32) {
  Plan plan;
  plan.CountFrom = (uint64_t{1} << 32) - 3;
  Outcome outcome = Run(List, plan);
  EXPECT_EQ(outcome.Status, 0);
  // Main.prg has 7 lines and Util.prg 6, each counted on from the start.
  EXPECT_EQ(outcome.Console,
            Banner + CapacityLine(ReferenceCap - HeapReserve) +
                "* * * Processing file -> Main.prg   Lines Parsed = 4294967300\r\n"
                "* * * Processing file -> Util.prg   Lines Parsed = 4294967299\r\n"
                "Total Lines Parsed = 4294967306\r\n"
                "Functions/Procedures found = 5\r\n");
  EXPECT_EQ(outcome.Report,
            "  ***** Function/Procedure XREF *****\r\n"
            " \r\n"
            "Init                  Util.prg      4294967294  P\r\n"
            "init                  Util.prg      4294967298  F\r\n"
            "Main                  Main.prg      4294967295  P\r\n"
            "OpenDbf               Main.prg      4294967299  F\r\n"
            "Trim2                 Util.prg      4294967296  F\r\n");
}

TEST_F(RunDriverTest, InjectedOpenFailures) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (FailureNumber failure : {2, 3, 4, 5}) {
        Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::OpenRead, failure)};
        points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t n) {
          ASSERT_LE(n, config->OpenNames.size());
          // The list file fails before anything is printed; a source after those before it.
          bool listMode = config->Argument && config->Argument->starts_with("@");
          std::string before;
          if (!listMode || n > 1) before = config->Before(n - 1 - (listMode ? 1 : 0));
          EXPECT_EQ(outcome.Status, 1);
          EXPECT_EQ(outcome.Console,
                    before + "Could not open " + config->OpenNames[n - 1] + "\r\n" + Aborted);
        });
      }
  Tell("OpenRead", points);
}

TEST_F(RunDriverTest, InjectedCreateFailures) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (FailureNumber failure : {2, 3, 4, 5}) {
        Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::OpenWrite, failure)};
        points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t n) {
          EXPECT_EQ(n, 1u) << "the report is the one file created";
          EXPECT_EQ(outcome.Status, 1);
          EXPECT_EQ(outcome.Console, config->Before(config->Order.size()) + "Could not open " +
                                         config->ReportName + "\r\n" + Aborted);
        });
      }
  Tell("OpenWrite", points);
}

TEST_F(RunDriverTest, InjectedReadFailures) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (FailureNumber failure : {100, 161}) {
        Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Read, failure)};
        points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t) {
          EXPECT_EQ(outcome.Status, failure);
          EXPECT_FALSE(outcome.Report.has_value()) << "every read comes before the report";
        });
      }
  Tell("Read", points);
}

TEST_F(RunDriverTest, InjectedWriteFailures) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (FailureNumber failure : {101, 160, 150}) {
        Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Write, failure)};
        points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t) {
          EXPECT_EQ(outcome.Status, failure);
        });
      }
  Tell("Write", points);
}

TEST_F(RunDriverTest, WritesCutShort) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false}) {
      Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Write, 0, 3)};
      points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t) {
        const HostCall* cut = InjectedCall(outcome);
        ASSERT_NE(cut, nullptr);
        if (device && cut->Handle == Host::StandardOutputHandle) {
          // A console's shortfall goes unnoticed: the job is done, the bytes cut off are lost.
          EXPECT_EQ(outcome.Status, 0);
          EXPECT_EQ(outcome.Console, Reachable(config->Console(), outcome));
          EXPECT_EQ(outcome.Report, config->Report());
        } else {
          EXPECT_EQ(outcome.Status, 101) << "a short write on a disk file or a redirection";
        }
      });
    }
  Tell("Write cut short", points);
}

TEST_F(RunDriverTest, InjectedCloseFailures) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (FailureNumber failure : {101, 160, 150}) {
        Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Close, failure)};
        points += Sweep(*config, plan, [&](const Outcome& outcome, uint32_t) {
          EXPECT_EQ(outcome.Status, failure);
          // The report is written out before its own close can fail.
          const HostCall* closed = InjectedCall(outcome);
          ASSERT_NE(closed, nullptr);
          for (const HostCall& call : outcome.Calls)
            if (call.Kind == CallKind::OpenWrite && call.Handle == closed->Handle) {
              EXPECT_EQ(outcome.Report, config->Report());
            }
        });
      }
  Tell("Close", points);
}

TEST_F(RunDriverTest, InjectedSearchFailures) {
  int points = 0;
  for (bool device : {true, false}) {
    Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Search, 0)};
    points += Sweep(Search, plan, [&](const Outcome& outcome, uint32_t n) {
      if (n == 1) {
        // A failed first search has found nothing.
        EXPECT_EQ(outcome.Status, 1);
        EXPECT_EQ(outcome.Console, "No PRG files found to process, Program aborted\r\n");
      } else {
        // A failed later search is the end of the matches: the run ends with what it found.
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(outcome.Console, Search.Console(n - 1));
        EXPECT_EQ(outcome.Report, Search.Report(n - 1));
      }
    });
  }
  // The other modes never search.
  for (const RunConfig* config : {&List, &Single})
    EXPECT_EQ(Sweep(*config, Plan{true, ReferenceCap, SIZE_MAX, Planned(CallKind::Search, 0)},
                    [](const Outcome&, uint32_t) {}),
              0);
  Tell("Search", points);
}

// A directory that cannot be read is no directory without sources: the first search that
// fails so stops before the banner, a later one after the sources found before it, each with
// the failure line and no report.
TEST_F(RunDriverTest, SearchesThatCannotReadTheDirectory) {
  int points = 0;
  for (bool device : {true, false})
    for (FailureNumber failure : {100, 161}) {
      Plan plan{device, ReferenceCap, SIZE_MAX, Planned(CallKind::Search, failure)};
      points += Sweep(Search, plan, [&](const Outcome& outcome, uint32_t n) {
        EXPECT_EQ(outcome.Status, failure);
        EXPECT_FALSE(outcome.Report.has_value());
        const std::string before = n == 1 ? "" : Search.Before(n - 1);
        ASSERT_GE(outcome.Console.size(), before.size());
        EXPECT_EQ(outcome.Console.substr(0, before.size()), before);
        EXPECT_EQ(outcome.Console.substr(before.size(), 14), "Runtime error ");
      });
    }
  Tell("Search failure", points);
}

TEST_F(RunDriverTest, KeyboardBreakAfterEveryRead) {
  int points = 0;
  for (const RunConfig* config : Configs())
    for (bool device : {true, false})
      for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(config->Label + ", break after read #" + std::to_string(n));
        Plan plan{device, ReferenceCap, SIZE_MAX, Injection{}, n};
        Outcome outcome = Run(*config, plan);
        EXPECT_TRUE(outcome.Changed.empty());
        if (outcome.Status == 0) {
          EXPECT_EQ(outcome.Console, config->Console());
          EXPECT_EQ(outcome.Report, config->Report());
          break;
        }
        ++points;
        // Noticed right after the read: no failure line, no report, and nothing printed that
        // the complete run would not print.
        EXPECT_EQ(outcome.Status, 255);
        EXPECT_TRUE(config->Console().starts_with(outcome.Console)) << outcome.Console;
        EXPECT_FALSE(outcome.Report.has_value());
        if (HasFailure() || n > 1000) break;
      }
  Tell("Break", points);
}

// Threads in all, the run's own included, started for a run: a reader for each processor beside
// the run's own thread when TOLVARN_WORKERS is not set, up to eight, and none on one processor;
// as many as it says, up to the readers there are.
TEST_F(RunDriverTest, HowManyThreadsARunStarts) {
  struct Case {
    unsigned Processors;
    unsigned Workers;
    int Threads;
  };
  for (const Case& c : {Case{16, 0, 8}, Case{9, 0, 8}, Case{7, 0, 8}, Case{3, 0, 4},
                        Case{2, 0, 3}, Case{16, 4, 4}, Case{16, 64, 9}, Case{1, 0, 1},
                        Case{16, 1, 1}, Case{2, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.Processors) + " processors, TOLVARN_WORKERS " +
                 std::to_string(c.Workers));
    Plan plan{true, HeapReserve + (uint64_t{256} << 20), SIZE_MAX, Injection{}};
    plan.Processors = c.Processors;
    plan.Workers = c.Workers;
    Outcome outcome = Run(List, plan);
    EXPECT_EQ(outcome.Status, 0);
    int started = 1;
    for (const HostCall& call : outcome.Calls)
      started += call.Kind == CallKind::StartThread && call.Done == 1;
    EXPECT_EQ(started, c.Threads);
  }
}

// With room enough to read ahead and processors to spare, readers open, read and scan the
// sources beside the driver. Every failure the host can inject, at every point a run reaches
// it, must end as a run on one thread would: complete and exactly the same, or stopped with
// one of the known stops. A reader's own failure to open a source is no failure at all: the
// driver opens that source itself.
TEST_F(RunDriverTest, ReadAheadUnderEveryInjectedFailure) {
  const uint64_t cap = HeapReserve + (uint64_t{256} << 20);
  // The capacity line counts what is left once the readers' share is set aside.
  const uint64_t budget = cap - HeapReserve - ReadAheadReserve;
  const Injection kinds[] = {
      Planned(CallKind::OpenRead, 2),      Planned(CallKind::OpenRead, 5),
      Planned(CallKind::Read, 161),        Planned(CallKind::Read, 100),
      Planned(CallKind::Write, 101),       Planned(CallKind::Close, 160),
      Planned(CallKind::Search, 100),      Planned(CallKind::AllocateBlock, 0),
      Planned(CallKind::StartThread, 0),
  };
  int points = 0;
  // One named file is read by the driver itself; the list and the search read ahead.
  for (const RunConfig* config : {&Search, &List}) {
    const std::string complete = config->Console(config->Order.size(), budget);
    for (const Injection& kind : kinds) {
      for (uint32_t n = 1; n < 1000; ++n) {
        Plan plan{true, cap, SIZE_MAX, kind};
        plan.Inject.Nth = n;
        plan.Processors = 4;
        SCOPED_TRACE(Label(*config, plan, n) + ", reading ahead");
        Outcome outcome = Run(*config, plan);
        CheckPromise(outcome, Reachable(complete, outcome));
        if (outcome.Status == 0) {
          EXPECT_EQ(outcome.Console, Reachable(complete, outcome));
          EXPECT_EQ(outcome.Report, config->Report());
        }
        if (!outcome.Inject.Reached) {
          // The complete run did read ahead: its readers were started.
          bool started = false;
          for (const HostCall& call : outcome.Calls)
            started = started || (call.Kind == CallKind::StartThread && call.Done == 1);
          EXPECT_TRUE(started);
          break;
        }
        if (HasFailure()) break;
        ++points;
      }
    }
  }
  Tell("Read ahead", points);
}

// The console of a run whose heap gives out at the declaration after the first Kept ones.
// The consoles of a run that runs out of memory, in the order of the requests that can fail:
// a chunk for the identities of every 32 sources, as each 32nd is opened, and an entry for
// each declaration (with its source's record at the first). Each is the console of the run
// whose request at that point found no memory.
std::vector<std::string> OutOfMemoryConsoles(const RunConfig& config, uint64_t budget) {
  std::vector<std::string> consoles;
  uint32_t lines = 0, kept = 0;
  for (size_t i = 0; i < config.Order.size(); ++i) {
    const Source& source = *config.Order[i];
    const std::string before = config.Before(i, budget) + Opening(source) + OutOfMemory;
    if (i % 32 == 0) consoles.push_back(before + Totals(lines, kept));
    for (uint32_t line : source.DeclLines) consoles.push_back(before + Totals(lines + line, kept++));
    lines += source.Lines;
  }
  return consoles;
}

std::string OutOfMemoryConsole(const RunConfig& config, uint64_t budget, uint32_t point) {
  const std::vector<std::string> consoles = OutOfMemoryConsoles(config, budget);
  return point < consoles.size() ? consoles[point] : "(the run has memory for every request)";
}

TEST_F(RunDriverTest, HeapRunsOutAtEveryRequest) {
  int points = 0;
  for (const RunConfig* config : Configs()) {
    const size_t requests = OutOfMemoryConsoles(*config, 0).size();
    // Reached(budget) is the first request that found no memory; it grows by at most one for
    // each step of the budget, so the smallest budget that reaches P fails exactly request P.
    auto run = [&](uint64_t budget) {
      SCOPED_TRACE(config->Label + ", heap budget " + std::to_string(budget));
      Plan plan{true, HeapReserve + budget, SIZE_MAX, Injection{}};
      Outcome outcome = Run(*config, plan);
      CheckPromise(outcome, config->Console());
      return outcome;
    };
    constexpr uint64_t Step = alignof(void*);
    uint64_t low = 0;
    for (uint32_t point = 0; point < requests; ++point) {
      uint64_t high = uint64_t{1} << 20;
      while (low < high) {
        uint64_t middle = (low + high) / 2 / Step * Step;
        Outcome outcome = run(middle);
        const std::vector<std::string> consoles = OutOfMemoryConsoles(*config, middle);
        size_t reached = outcome.Status == 0 ? requests : SIZE_MAX;
        for (size_t k = 0; k < requests && reached == SIZE_MAX; ++k)
          if (outcome.Console == consoles[k]) reached = k;
        ASSERT_NE(reached, SIZE_MAX) << "neither complete nor out of memory: " << outcome.Console;
        if (reached >= point) {
          high = middle;
        } else {
          low = middle + Step;
        }
      }
      SCOPED_TRACE(config->Label + ", request " + std::to_string(point) + " refused");
      Outcome outcome = run(low);
      EXPECT_EQ(outcome.Status, 1);
      EXPECT_EQ(outcome.Console, OutOfMemoryConsole(*config, low, point));
      EXPECT_FALSE(outcome.Report.has_value());
      ++points;
    }
    Outcome complete = run(uint64_t{1} << 20);
    EXPECT_EQ(complete.Status, 0);
    EXPECT_EQ(complete.Report, config->Report());
  }
  Tell("Heap request", points);
}

TEST_F(RunDriverTest, HostRefusesMemoryBlocks) {
  int points = 0;
  for (const RunConfig* config : Configs()) {
    // A refused chunk is retried with the request alone; the run goes on.
    points += Sweep(*config, Plan{true, ReferenceCap, SIZE_MAX, Planned(CallKind::AllocateBlock, 0)},
                    [&](const Outcome& outcome, uint32_t) {
                      EXPECT_EQ(outcome.Status, 0);
                      EXPECT_EQ(outcome.Console, config->Console());
                      EXPECT_EQ(outcome.Report, config->Report());
                    });
    // A host that gives nothing stops the run at its first request, as its first source opens.
    Outcome outcome = Run(*config, Plan{true, ReferenceCap, 0, Injection{}});
    CheckPromise(outcome, config->Console());
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Console, OutOfMemoryConsole(*config, ReferenceCap - HeapReserve, 0));
  }
  Tell("AllocateBlock", points);
}

}  // namespace
