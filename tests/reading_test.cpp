// How a source is read: line ends of every kind (CR LF, CR alone, LF alone), Ctrl-Z, lines
// longer than 133 characters, sources without a final line end, a byte-order mark, and the same
// rules on the standard input.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"

namespace {

// Runs a table of small sources through the tool twice, once as a named file and once on the
// standard input, and holds the console text, exit code and report to the same expectations. Each
// case gives the bytes, the line count and the declarations that should be found; the expected
// report is built from these, so both routes must agree on where lines end. A last test redirects
// the input from a real file instead of feeding the bytes.
struct Decl {
  // May be empty, or hold a NUL or form feed.
  std::string name;
  uint64_t line;
  // F for FUNCTION or FUNC, P for PROCEDURE or PROC.
  char kind;
};

struct Case {
  const char* what;
  std::string text;
  // Nothing from a Ctrl-Z on is counted, but text before it on the same line is a line: "FUNCTION
  // A\x1aPROC B" gives 1.
  uint64_t lines;            // the count the progress line shows
  std::vector<Decl> report;  // the report's entry lines, in order
};

// A keyword after Spaces(n) starts in column n + 1, so Spaces(133) puts it in column 134, just
// past the part of a line that is kept.
std::string Spaces(size_t n) { return std::string(n, ' '); }

// A text whose first line end (End) starts on the last byte of a read of Piece bytes: a CR LF
// across the two reads, an LF ending the first, an LF CR across them.
std::string LineEndAcross(size_t piece, std::string_view end = "\r\n") {
  // The space at the end closes the name, so the padding that follows does not become part of it.
  std::string first = "FUNCTION Before ";
  // For a piece of 128 this leaves 127 bytes, so End starts at offset 127 and its second byte, if
  // any, at 128. Piece must be at least 17, or the declaration itself is cut.
  first.resize(piece - 1, 'x');
  return first + std::string(end) + "PROC After" + std::string(end);
}

// The limit of 133 is tried from both sides: 123 spaces and "FUNCTION X" make exactly 133 bytes,
// while with 124 the X is byte 134 and the entry stays with an empty name. Text with a NUL needs
// its length given (23), since a plain literal would end at the NUL. Literals are split after
// "\xBF" because a hex escape would take the F of FUNCTION as another digit.
std::vector<Case> Cases() {
  return {
      {"CR LF", "FUNCTION A\r\nPROC B\r\n", 2, {{"A", 1, 'F'}, {"B", 2, 'P'}}},
      {"LF ends a line", "FUNCTION A\nPROC B\n", 2, {{"A", 1, 'F'}, {"B", 2, 'P'}}},
      {"a name on line 1 without ( keeps no LF", "PROCEDURE Init\nFUNCTION Main\n", 2,
       {{"Init", 1, 'P'}, {"Main", 2, 'F'}}},
      {"LF after a line end is an empty line", "FUNCTION A\r\n\nPROC B\r\n", 3,
       {{"A", 1, 'F'}, {"B", 3, 'P'}}},
      {"LF CR is two line ends", "FUNCTION A\n\rPROC B\n\r", 4, {{"A", 1, 'F'}, {"B", 3, 'P'}}},
      {"CR LF lines edited with LF ones", "FUNCTION A\r\nPROC B\nFUNC C\r\n\nPROC D\r\n", 5,
       {{"A", 1, 'F'}, {"B", 2, 'P'}, {"C", 3, 'F'}, {"D", 5, 'P'}}},
      {"byte-order mark at the start", "\xEF\xBB\xBF" "FUNCTION First\r\nPROC Next\r\n", 2,
       {{"First", 1, 'F'}, {"Next", 2, 'P'}}},
      {"byte-order mark later is text", "PROC A\n\xEF\xBB\xBF" "FUNCTION Hidden\n", 2,
       {{"A", 1, 'P'}}},
      {"a colon ends the name", "function GetCount: Integer;\nfunction GetCount;\n", 2,
       {{"GetCount", 1, 'F'}, {"GetCount", 2, 'F'}}},
      {"lone CR ends a line", "FUNCTION A\rPROC B", 2, {{"A", 1, 'F'}, {"B", 2, 'P'}}},
      {"CR CR LF gives an empty line", "FUNCTION A\r\r\nPROC B\r\n", 3,
       {{"A", 1, 'F'}, {"B", 3, 'P'}}},
      {"CR last", "FUNCTION A\r", 1, {{"A", 1, 'F'}}},
      {"no final line end", "FUNCTION A\r\nPROC B", 2, {{"A", 1, 'F'}, {"B", 2, 'P'}}},
      {"empty file", "", 0, {}},
      {"Ctrl-Z only", "\x1a", 0, {}},
      {"Ctrl-Z after a line", "FUNCTION A\r\n\x1aPROC B\r\n", 1, {{"A", 1, 'F'}}},
      {"Ctrl-Z inside a line", "FUNCTION A\x1aPROC B\r\nPROC C\r\n", 1, {{"A", 1, 'F'}}},
      {"control characters are ordinary", std::string("FUNCTION A\0B\r\nPROC \fC\r\n", 23), 2,
       {{"\fC", 2, 'P'}, {std::string("A\0B", 3), 1, 'F'}}},
      {"tab before the keyword", "\tPROCEDURE Init\r\n", 1, {{"Init", 1, 'P'}}},
      {"line of 200: first 133 kept, the next line whole",
       "FUNCTION Long " + std::string(186, 'x') + "\r\nPROC Next\r\n", 2,
       {{"Long", 1, 'F'}, {"Next", 2, 'P'}}},
      {"keyword beyond column 133 is not seen", Spaces(133) + "FUNCTION Hidden\r\nPROC Seen\r\n", 2,
       {{"Seen", 2, 'P'}}},
      {"rest of a long line skipped up to its line end",
       std::string(133, 'x') + "PROC Tail\r\nPROC Next\r\n", 2, {{"Next", 2, 'P'}}},
      {"exactly 133", Spaces(123) + "FUNCTION X\r\nPROC Y\r\n", 2, {{"X", 1, 'F'}, {"Y", 2, 'P'}}},
      {"134: the name falls off", Spaces(124) + "FUNCTION X\r\nPROC Y\r\n", 2,
       {{"", 1, 'F'}, {"Y", 2, 'P'}}},
      {"a long LF line skipped to its LF", "FUNCTION Wide " + std::string(286, 'y') + "\nPROC N\n",
       2, {{"N", 2, 'P'}, {"Wide", 1, 'F'}}},
      {"CR LF across a 128-byte piece", LineEndAcross(128), 2,
       {{"After", 2, 'P'}, {"Before", 1, 'F'}}},
      {"CR LF across a 64 KiB block", LineEndAcross(65536), 2,
       {{"After", 2, 'P'}, {"Before", 1, 'F'}}},
      {"LF ending a 128-byte piece", LineEndAcross(128, "\n"), 2,
       {{"After", 2, 'P'}, {"Before", 1, 'F'}}},
      {"LF ending a 64 KiB block", LineEndAcross(65536, "\n"), 2,
       {{"After", 2, 'P'}, {"Before", 1, 'F'}}},
      {"LF CR across a 128-byte piece", LineEndAcross(128, "\n\r"), 4,
       {{"After", 3, 'P'}, {"Before", 1, 'F'}}},
      {"LF CR across a 64 KiB block", LineEndAcross(65536, "\n\r"), 4,
       {{"After", 3, 'P'}, {"Before", 1, 'F'}}},
  };
}

// Rows are taken in the order given, with no sorting here; a case without declarations expects the
// headings alone.
std::string ExpectedReport(const Case& c, const std::string& display) {
  std::string report(ReportHeadings);
  for (const Decl& d : c.report) report += ReportLine(d.name, display, d.line, d.kind);
  return report;
}

TEST(ReadingTest, SourceFile) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // A new sandbox for each case, so a report left by an earlier one cannot be read in its place.
    Sandbox box;
    WriteFile(box, "SRC.PRG", c.text);
    RunResult run = RunTool(box, WithArgs({"SRC.PRG"}));
    // With a single source the totals repeat its own line count, and the number found is the
    // number of report rows. Empty input also ends with exit code 0.
    ExpectRun(run, Head() + Progress("Src.prg", c.lines) + Totals(c.lines, c.report.size()), 0);
    EXPECT_EQ(ReadFile(box, "SRC.FUN"), ExpectedReport(c, "Src.prg"));
  }
}

// The standard input is read in pieces of 128 bytes: the same lines must come out of it.
TEST(ReadingTest, StandardInput) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    // The empty argument names the standard input, so the display name is empty and the report is
    // called just .FUN.
    RunResult run = RunTool(box, WithArgs({""}).FeedInput(c.text));
    ExpectRun(run, Head() + Progress("", c.lines) + Totals(c.lines, c.report.size()), 0);
    EXPECT_EQ(ReadFile(box, ".FUN"), ExpectedReport(c, ""));
  }
}

TEST(ReadingTest, StandardInputFromAFile) {
  Sandbox box;
  // The CR is the last byte of the first 128 and the LF the first of the next. The declaration
  // behind the Ctrl-Z must add neither a line nor an entry, hence 2 and 2 below.
  WriteFile(box, "IN.TXT", LineEndAcross(128) + "\x1a" "FUNCTION Unread\r\n");
  RunResult run = RunTool(box, WithArgs({""}).InputFromFile("IN.TXT"));
  ExpectRun(run, Head() + Progress("", 2) + Totals(2, 2), 0);
  EXPECT_EQ(ReadFile(box, ".FUN"),
            ReportOf({ReportLine("After", "", 2, 'P'),
                      ReportLine("Before", "", 1, 'F')}));
}

}  // namespace
