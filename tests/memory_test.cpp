// Running out of memory for declarations, through the real binary under an address-space
// limit: the run ends in order with the out-of-memory line and the totals so far, and no report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/console_text.h"
#include "tests/run_tool.h"
#include "tests/windows_skip.h"

namespace {


constexpr rlim_t MiB = 1 << 20;
constexpr uint64_t EntrySize = 57;  // the bytes one entry is accounted at in the estimate
constexpr uint64_t EntryCharge = 54;  // what an entry really takes: 34 bytes and a 20-byte key

// A source of Count lines, each declaring another procedure.
std::string ManyDeclarations(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "PROC P" + std::to_string(i) + "\r\n";
  return text;
}

// The capacity figure of a run under an address-space limit.
std::optional<uint64_t> FigureUnder(rlim_t limit) {
  Sandbox box;
  WriteFile(box, "A.PRG", "PROC A\r\n");
  RunResult run = RunTool(box, WithArgs({"A.PRG"}).LimitAddressSpace(limit));
  EXPECT_EQ(run.ExitCode, 0) << "signal " << run.Signal;
  return CapacityFigure(run.Out);
}

// The capacity figure under the 40 MiB address-space limit of the promise tests, or nothing,
// with Why, where they cannot be made: the Windows build and the sanitizers know no such limit,
// and a machine whose other memory figure is tighter gives a figure of that one.
std::optional<uint64_t> PromiseFigure(rlim_t limit, std::string& why) {
  if (ToolIsWindows()) {
    why = NoResourceLimitsUnderWine;
    return std::nullopt;
  }
  if (ToolIsSanitized()) {
    why = "the sanitizers cannot run under an address-space limit";
    return std::nullopt;
  }
  std::optional<uint64_t> figure = FigureUnder(limit);
  EXPECT_TRUE(figure);
  if (figure && *figure > 800000) {
    why = "another memory figure of this machine is looser";
    return std::nullopt;
  }
  if (!figure) why = "no capacity figure";
  return figure;
}

// Checks the console of a run that ran out of memory while reading Display, every line of it
// a declaration; returns the number of declarations kept.
uint64_t ExpectOutOfMemoryStop(const RunResult& run, const std::string& display,
                               uint64_t declared) {
  EXPECT_EQ(run.ExitCode, 1) << "signal " << run.Signal;
  EXPECT_EQ(run.Err, "");
  const std::string prefix = Head() + Opening(display) +
                             "Out of memory, Unable to continue process (Too many functions)\r\n";
  std::string out = MaskCapacity(run.Out);
  std::optional<std::pair<uint64_t, uint64_t>> totals;
  if (out.compare(0, prefix.size(), prefix) == 0)
    totals = ParseTotals(std::string_view(out).substr(prefix.size()));
  if (!totals) {
    ADD_FAILURE() << "unexpected console:\n" << out;
    return 0;
  }
  auto [lines, found] = *totals;
  // The line whose declaration found no memory was read and counted; its entry was not. Or
  // the source's identity, which the run keeps first, found none as it was opened.
  if (lines != 0 || found != 0) {
    EXPECT_EQ(lines, found + 1);
  }
  EXPECT_LT(found, declared);
  return found;
}

// The capacity figure is what fits in the room left under the limit: the address space the
// tool already occupies is not part of it.
TEST(OutOfMemoryTest, CapacityLeavesOutTheSpaceAlreadyInUse) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  uint64_t used = StartedAddressSpace();
  ASSERT_GT(used, 0u);
  const rlim_t limit = 64 * MiB;
  std::optional<uint64_t> figure = FigureUnder(limit);
  ASSERT_TRUE(figure);
  // Rounding to the nearest may add one entry.
  EXPECT_LE(*figure * EntrySize, limit - used + EntrySize)
      << "the estimate promises the " << used << " bytes the tool already occupies";
}

// A limit just above what the tool needs to run, found from the capacity figure under a
// generous limit: the room the estimate counted there, less what it should count now.
TEST(OutOfMemoryTest, OnlyAFewEntriesFit) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  const rlim_t generous = 64 * MiB;
  std::optional<uint64_t> figure = FigureUnder(generous);
  std::optional<uint64_t> wider = FigureUnder(generous + 8 * MiB);
  ASSERT_TRUE(figure && wider);
  if (*wider * EntrySize < *figure * EntrySize + 8 * MiB - 2 * EntrySize)
    GTEST_SKIP() << "another memory figure of this machine is tighter than the limit";
  // Everything under the limit that is not room for entries: the tool itself and its reserve.
  const rlim_t occupied = generous - static_cast<rlim_t>(*figure * EntrySize);
  const rlim_t tight = occupied + 4096;  // room for a few dozen entries at most

  Sandbox box;
  WriteFile(box, "MANY.PRG", ManyDeclarations(3000));
  RunResult run = RunTool(box, WithArgs({"MANY.PRG"}).LimitAddressSpace(tight));
  std::optional<uint64_t> tightFigure = CapacityFigure(run.Out);
  ASSERT_TRUE(tightFigure) << run.Out;
  EXPECT_LE(*tightFigure, 4096 / EntrySize + 2);
  uint64_t found = ExpectOutOfMemoryStop(run, "Many.prg", 3000);
  EXPECT_LE(found, 4096 / EntryCharge + 2);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"MANY.PRG"});
}

// The capacity line is a promise: under an address-space limit, at least as many distinct
// declarations fit as it says, but for the one that its rounding may add.
TEST(OutOfMemoryTest, AsManyDeclarationsFitAsTheCapacityLineSays) {
  const rlim_t limit = 40 * MiB;
  std::string why;
  std::optional<uint64_t> figure = PromiseFigure(limit, why);
  if (!figure) GTEST_SKIP() << why;
  Sandbox box;
  const int declared = 1000000;
  WriteFile(box, "MANY.PRG", ManyDeclarations(declared));
  RunResult run = RunTool(box, WithArgs({"MANY.PRG"}).LimitAddressSpace(limit));
  ASSERT_EQ(CapacityFigure(run.Out), figure) << "the figure of a run under the same limit";
  uint64_t found = ExpectOutOfMemoryStop(run, "Many.prg", declared);
  EXPECT_GE(found + 1, *figure) << "the capacity line promised more than fits";
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"MANY.PRG"});
}

// The same promise when every source has a long name, kept once for each source: the line
// promises the declarations that the memory holds once each source's name is paid for: one
// entry's room, and for a name of more than 31 characters one more for every 34 of them; and
// the sources' identities, 16 entries' room for every 32 sources.
TEST(OutOfMemoryTest, TheCapacityLineHoldsWithLongNames) {
  const rlim_t limit = 40 * MiB;
  std::string why;
  std::optional<uint64_t> figure = PromiseFigure(limit, why);
  if (!figure) GTEST_SKIP() << why;
  Sandbox box;
  // 400 sources in one folder 2,980 characters deep: names of 3,000 characters.
  std::string folder;
  for (int i = 0; i < 29; ++i) folder += std::string(100, static_cast<char>('a' + i % 26)) + "/";
  folder += std::string(2980 - folder.size(), 'z');
  MakeDirs(box, folder);
  const int sources = 400;
  const int each = 2000;  // 800,000 in all: more than fit
  std::string list;
  for (int i = 0; i < sources; ++i) {
    const std::string name = folder + "/" + std::to_string(10000000 + i) + "1234567.PRG";
    ASSERT_EQ(name.size(), 3000u);
    WriteFile(box, name, ManyDeclarations(each));
    list += name + "\n";
  }
  WriteFile(box, "ALL.LST", list);
  RunResult run = RunTool(box, WithArgs({"@ALL.LST"}).LimitAddressSpace(limit));
  ASSERT_EQ(CapacityFigure(run.Out), figure) << "the figure of a run under the same limit";
  EXPECT_EQ(run.ExitCode, 1) << "signal " << run.Signal;
  const std::string out = MaskCapacity(run.Out);
  const std::string stop = "Out of memory, Unable to continue process (Too many functions)\r\n";
  const size_t at = out.find(stop);
  ASSERT_NE(at, std::string::npos) << Shown(out);
  std::optional<std::pair<uint64_t, uint64_t>> totals =
      ParseTotals(std::string_view(out).substr(at + stop.size()));
  ASSERT_TRUE(totals);
  const uint64_t found = totals->second;
  const uint64_t opened = (found + each - 1) / each + 1;  // the sources begun, at most
  const uint64_t names =
      (opened * (1 + (3000 + 33) / 34) + (opened + 31) / 32 * 16) * EntryCharge;
  EXPECT_GE((found + 1) * EntryCharge + names, *figure * EntrySize)
      << "the capacity line promised more than fits beside " << opened << " long names";
  EXPECT_FALSE(Exists(box, folder + "/100000001234567.FUN"));
}

// The promise in tags mode, for tags that carry a class: each takes one entry's room more for
// its name and class, and the line still promises no more than fits with that paid.
TEST(OutOfMemoryTest, TheCapacityLineHoldsForTagsOfAClass) {
  const rlim_t limit = 40 * MiB;
  std::string why;
  std::optional<uint64_t> figure = PromiseFigure(limit, why);
  if (!figure) GTEST_SKIP() << why;
  Sandbox box;
  const int fields = 1000000;  // more than fit
  std::string unit = "unit Many;\ninterface\ntype\n  TMany = class\n";
  for (int i = 0; i < fields; ++i) unit += "    F" + std::to_string(i) + ": Integer;\n";
  unit += "  end;\nimplementation\nend.\n";
  WriteFile(box, "many.pas", unit);
  RunResult run =
      RunTool(box, WithArgs({"many.pas"}).WithEnvironment("TOLVARN_TAGS=tags").LimitAddressSpace(limit));
  ASSERT_EQ(CapacityFigure(run.Out), figure) << "the figure of a run under the same limit";
  EXPECT_EQ(run.ExitCode, 1) << "signal " << run.Signal;
  const std::string out = MaskCapacity(run.Out);
  const std::string stop = "Out of memory, Unable to continue process (Too many functions)\r\n";
  const size_t at = out.find(stop);
  ASSERT_NE(at, std::string::npos) << Shown(out);
  std::optional<std::pair<uint64_t, uint64_t>> totals =
      ParseTotals(std::string_view(out).substr(at + stop.size()));
  ASSERT_TRUE(totals);
  // The unit and the class are tags of no class; every field one of a class.
  const uint64_t found = totals->second;
  ASSERT_GT(found, 2u);
  const uint64_t ofClass = found - 2;
  const uint64_t source = (1 + 16) * EntryCharge;  // its name and the sources' identities
  EXPECT_GE((ofClass + 1) * 2 * EntryCharge + 2 * EntryCharge + source, *figure * EntrySize)
      << "the capacity line promised more than fits of " << found << " tags";
  EXPECT_FALSE(Exists(box, "tags"));
}

// A limit that leaves the process little more than it occupies at start, found without the
// estimate: wherever the budget or the host's allocator puts the end, the run ends in order.
TEST(OutOfMemoryTest, LimitJustAboveTheStartEndsTheRunInOrder) {
  if (ToolIsWindows()) GTEST_SKIP() << NoResourceLimitsUnderWine;
  if (ToolIsSanitized()) GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
  uint64_t used = StartedAddressSpace();
  ASSERT_GT(used, 0u);
  Sandbox box;
  const int declared = 20000;
  WriteFile(box, "MANY.PRG", ManyDeclarations(declared));
  RunResult run = RunTool(box, WithArgs({"MANY.PRG"}).LimitAddressSpace(used + 256 * 1024));
  ExpectOutOfMemoryStop(run, "Many.prg", declared);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"MANY.PRG"});
}

}  // namespace
