// Reading across the edges of the read blocks: a named disk file is read in blocks of 64 KiB,
// the standard input in pieces of 128 bytes. Where a block ends must never show in the lines
// read, and a list and a source that share the standard input split it at exactly 128 bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/source_text.h"

namespace {

constexpr size_t DiskBlock = 65536;
constexpr size_t DevicePiece = 128;

struct Decl {
  std::string name;
  uint64_t line;
  char kind;
};

// How the source reaches the tool, and the size of the reads it is taken in.
struct Way {
  const char* what;
  bool named;  // a disk file named on the command line, else the standard input (a pipe)
  size_t block;
};

const Way Ways[] = {
    {"named disk file", true, DiskBlock},
    {"standard input through a pipe", false, DevicePiece},
};

// One comment line of exactly Bytes bytes, its CR LF included.
std::string Filler(size_t bytes) {
  std::string line(bytes, 'x');
  line.front() = '*';
  line.replace(bytes - 2, 2, "\r\n");
  return line;
}

// Runs Text as the source the way Way says and checks the exact console and report.
void ExpectScan(const Way& way, const std::string& text, uint64_t lines,
                const std::vector<Decl>& report) {
  Sandbox box;
  if (way.named) WriteFile(box, "SRC.PRG", text);
  RunOptions options = way.named ? WithArgs({"SRC.PRG"}) : WithArgs({""}).FeedInput(text);
  const std::string display = way.named ? "Src.prg" : "";
  ExpectRun(RunTool(box, options),
            Head() + Progress(display, lines) + Totals(lines, report.size()), 0);
  std::string expected(ReportHeadings);
  for (const Decl& d : report) expected += ReportLine(d.name, display, d.line, d.kind);
  EXPECT_EQ(ReadFile(box, way.named ? "SRC.FUN" : ".FUN"), expected);
}

struct EdgeCase {
  const char* what;
  std::string (*text)(size_t block);  // a source built around the first block edge
  uint64_t lines;
  std::vector<Decl> report;
};

// Each source starts with a filler line that brings the interesting bytes to the edge.
const EdgeCase EdgeCases[] = {
    {"keyword split across the edge",
     [](size_t b) { return Filler(b - 6) + "PROCEDURE Split\r\n"; }, 2, {{"Split", 2, 'P'}}},
    {"name split across the edge",
     [](size_t b) { return Filler(b - 12) + "FUNCTION Split\r\nPROC Next\r\n"; }, 3,
     {{"Next", 3, 'P'}, {"Split", 2, 'F'}}},
    {"CR of a short line last in the block, its LF first in the next",
     [](size_t b) { return Filler(b - 10) + "PROC Edge\r\nFUNCTION After\r\n"; }, 3,
     {{"After", 3, 'F'}, {"Edge", 2, 'P'}}},
    {"CR last in the block, Ctrl-Z where its LF would be",
     [](size_t b) { return Filler(b - 10) + "PROC Edge\r\x1a\nFUNCTION Hidden\r\n"; }, 2,
     {{"Edge", 2, 'P'}}},
    {"Ctrl-Z first in the next block",
     [](size_t b) { return Filler(b - 11) + "PROC Seen\r\n\x1a" "FUNCTION Hidden\r\n"; }, 2,
     {{"Seen", 2, 'P'}}},
    {"Ctrl-Z last in the block",
     [](size_t b) { return Filler(b - 12) + "PROC Seen\r\n\x1a" "FUNCTION Hidden\r\n"; }, 2,
     {{"Seen", 2, 'P'}}},
    {"Ctrl-Z first in the next block, inside a line",
     [](size_t b) { return Filler(b - 8) + "PROC Cut\x1a" "Hidden\r\nFUNCTION Hidden\r\n"; }, 2,
     {{"Cut", 2, 'P'}}},
};

TEST(BlockEdgeTest, LinesAcrossTheFirstEdge) {
  for (const Way& way : Ways) {
    for (const EdgeCase& c : EdgeCases) {
      SCOPED_TRACE(std::string(way.what) + ": " + c.what);
      ExpectScan(way, c.text(way.block), c.lines, c.report);
    }
  }
}

// The text of a line longer than a block is its first 133 characters; the rest is skipped
// across as many blocks as it spans, and the next line is read whole.
TEST(BlockEdgeTest, LineLongerThanABlock) {
  for (const Way& way : Ways) {
    for (size_t length : {DiskBlock, size_t{70000}, 3 * DiskBlock + 5}) {
      SCOPED_TRACE(std::string(way.what) + ": " + std::to_string(length));
      std::string text = "FUNCTION Long " + std::string(length - 14, 'x') + "\r\nPROC Next\r\n";
      ExpectScan(way, text, 2, {{"Long", 1, 'F'}, {"Next", 2, 'P'}});
    }
  }
}

// More than a pipe holds, so the tool reads while the pipe is still being filled, in pieces of
// 128 that cut through lines everywhere.
TEST(BlockEdgeTest, LargeSourceThroughAPipe) {
  const int count = 20000;
  std::map<int, std::string> chosen;
  std::vector<Decl> report;
  for (int n = 7; n <= count; n += 61) {
    // All of one width, so that name order is line order.
    std::string name = std::string("D").append(std::to_string(100000 + n));
    bool proc = n % 2 == 0;
    std::string line = std::string(proc ? "PROC " : "FUNCTION ").append(name);
    if (n % 3 == 0) line.append(" ").append(300, '-');  // longer than 133
    chosen[n] = line;
    report.push_back({name, static_cast<uint64_t>(n), proc ? 'P' : 'F'});
  }
  std::string text = NumberedSource(count, chosen);
  ASSERT_GT(text.size(), 3 * DiskBlock);
  ExpectScan(Ways[1], text, count, report);
}

// The list on the standard input takes its first 128 bytes into its own buffer. An empty name
// there makes the standard input a source, which then reads from byte 128 to the end; the list
// goes on with the names still in its buffer and finds nothing more after them.
TEST(SharedStandardInputTest, ListAndSourceSplitItAtByte128) {
  // A long entry fills the piece up to the last name.
  auto longName = [](size_t last) {
    std::string name = "C";
    name.append(128 - 2 - 7 - 2 - last - 5, 'x');
    return name + ".PRG";
  };
  // The rest of the standard input after the list's piece: a source of its own.
  const std::string rest = NumberedSource(30, {{1, "FUNCTION Shared"}, {30, "PROC Rest"}});
  struct Case {
    const char* what;
    std::string piece;  // the list's 128 bytes
    std::string tail;   // what the source finds after them
    std::string console;
    int exitCode;
    std::string report;  // of ".FUN", when the run gets there
  };
  auto filled = [&](size_t last) { return "\r\nB.PRG\r\n" + longName(last) + "\r\n"; };
  const std::string long7 = longName(7), long3 = longName(3);
  const Case cases[] = {
      {"the piece ends with the list's last line end", filled(7) + "A.PRG\r\n", rest,
       Progress("", 30) + Progress("B.prg", 3) + Progress(DisplayOf(long7), 1) +
           Progress("A.prg", 2) + Totals(36, 6),
       0,
       // The file column is as wide as the long name.
       ReportOf({ReportLine("Alpha", "A.prg", 1, 'F', long7.size()),
                 ReportLine("Aux", "A.prg", 2, 'P', long7.size()),
                 ReportLine("Beta", "B.prg", 3, 'P', long7.size()),
                 ReportLine("Long", DisplayOf(long7), 1, 'F', long7.size()),
                 ReportLine("Rest", "", 30, 'P', long7.size()),
                 ReportLine("Shared", "", 1, 'F', long7.size())})},
      // The source took the rest of the name: its first line is "RG".
      {"a name cut at byte 128", filled(3) + "A.P", "RG\r\nFUNCTION Shared\r\n",
       Progress("", 2) + Progress("B.prg", 3) + Progress(DisplayOf(long3), 1) + Aborted("A.P"), 1,
       ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.piece.size(), DevicePiece) << c.what;
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? ", from a disk file" : ", from a pipe"));
      Sandbox box;
      WriteFile(box, "A.PRG", DosText({"FUNCTION Alpha", "PROC Aux"}));
      WriteFile(box, "B.PRG", DosText({"* nothing declared", "RETURN", "PROCEDURE Beta"}));
      WriteFile(box, long7, DosText({"FUNCTION Long"}));
      WriteFile(box, long3, DosText({"FUNCTION Long"}));
      RunOptions options = WithArgs({"@"}).FeedInput(c.piece + c.tail);
      // A disk file as the standard input is still read in pieces of 128.
      if (fromFile) {
        WriteFile(box, "IN.TXT", c.piece + c.tail);
        options.InputFromFile("IN.TXT");
      }
      ExpectRun(RunTool(box, options), Head() + c.console, c.exitCode);
      EXPECT_EQ(Exists(box, ".FUN"), !c.report.empty());
      if (!c.report.empty()) {
        EXPECT_EQ(ReadFile(box, ".FUN"), c.report);
      }
    }
  }
}

}  // namespace
