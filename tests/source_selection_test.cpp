// Which sources a run reads: the "*.PRG" search, one named file, a list file, the standard
// input standing in for an empty name, and how each source is shown on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/source_text.h"
#include "tests/windows_skip.h"

namespace {

void WriteTwoSources(const Sandbox& box) {
  WriteFile(box, "A.PRG", DosText({"FUNCTION Alpha", "PROC Aux"}));
  WriteFile(box, "B.PRG", DosText({"* nothing declared", "RETURN", "PROCEDURE Beta"}));
}

TEST(SearchModeTest, ConsoleOfTwoSources) {
  Sandbox box;
  // 120 and 45 lines, 12 declarations in all.
  WriteFile(box, "A.PRG",
            NumberedSource(120, {{1, "FUNCTION Main"},
                                 {10, "PROCEDURE Init"},
                                 {20, "func Helper(x)"},
                                 {30, "proc Draw;"},
                                 {40, "FUNCTION Open"},
                                 {50, "FUNCTION Close"},
                                 {60, "PROCEDURE Save"},
                                 {120, "PROCEDURE Last"}}));
  WriteFile(box, "B.PRG",
            NumberedSource(45, {{1, "FUNCTION Util"},
                                {2, "FUNCTION Trim"},
                                {44, "PROC Log"},
                                {45, "PROC Done"}}));
  RunResult run = RunTool(box, {});

  std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
  ASSERT_EQ(lines.size(), 6u) << run.Out;
  EXPECT_EQ(lines[0], BannerLine);
  EXPECT_EQ(lines[1], CapacityMark);
  // The directory's own order decides which file comes first.
  std::set<std::string> progress{lines[2], lines[3]};
  EXPECT_EQ(progress, (std::set<std::string>{Progress("A.prg", 120), Progress("B.prg", 45)}));
  EXPECT_EQ(lines[4], "Total Lines Parsed = 165\r\n");
  EXPECT_EQ(lines[5], "Functions/Procedures found = 12\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");

  // The report is named after the first file found, whichever it was.
  std::string reportName = lines[2] == Progress("A.prg", 120) ? "A.FUN" : "B.FUN";
  std::vector<std::string> files{"A.PRG", "B.PRG", reportName};
  std::sort(files.begin(), files.end());
  EXPECT_EQ(ListDir(box), files);
  std::string report = ReadFile(box, reportName);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2 + 12);
}

TEST(SearchModeTest, OneSourceExactBytes) {
  Sandbox box;
  WriteFile(box, "MAIN.PRG", DosText({"FUNCTION Main", "  RETURN", "PROCEDURE Init"}));
  ExpectRun(RunTool(box, {}), Head() + Progress("Main.prg", 3) + Totals(3, 2), 0);
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"MAIN.FUN", "MAIN.PRG"}));
}

TEST(SearchModeTest, MatchesALastDotAndPrgInAnyCase) {
  Sandbox box;
  for (const char* name :
       {"A.PRG", "b.prg", ".H.Prg", ".prg", "C.PRGX", "D.TXT", "PRG", "E.PRG.BAK", "FPRG"})
    WriteFile(box, name, DosText({"FUNCTION F"}));
  RunResult run = RunTool(box, {});

  std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
  ASSERT_EQ(lines.size(), 8u) << run.Out;
  std::set<std::string> progress(lines.begin() + 2, lines.begin() + 6);
  EXPECT_EQ(progress, (std::set<std::string>{Progress("A.prg", 1), Progress("B.prg", 1),
                                             Progress(".h.prg", 1), Progress(".prg", 1)}));
  EXPECT_EQ(lines[6] + lines[7], Totals(4, 4));
  EXPECT_EQ(run.ExitCode, 0);
}

// The search hands over names as long as the file system keeps them. A name longer than 33
// characters is opened whole (a file of its first 33 characters is not read instead), and the
// console, the report's name and its file column show it whole.
TEST(SearchModeTest, LongNamesFoundAreKeptWhole) {
  const std::string long40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.PRG";
  const std::string long255 = std::string(251, 'N') + ".PRG";
  for (const std::string& name : {long40, long255}) {
    SCOPED_TRACE(name.size());
    Sandbox box;
    const std::string cut = name.substr(0, 33);
    const std::string decoy = DosText({"FUNCTION Decoy"});
    WriteFile(box, name, DosText({"FUNCTION Whole"}));
    WriteFile(box, cut, decoy);
    const std::string display = DisplayOf(name);
    const std::string report = name.substr(0, name.size() - 3) + "FUN";
    ExpectRun(RunTool(box, {}), Head() + Progress(display, 1) + Totals(1, 1), 0);
    EXPECT_EQ(ReadFile(box, report), ReportOf({ReportLine("Whole", display, 1, 'F')}));
    std::vector<std::string> files = {cut, name, report};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(ListDir(box), files);
    EXPECT_EQ(ReadFile(box, cut), decoy);
  }
}

// A relative path of Length bytes ending in Leaf, in folders of up to 100 characters.
std::string DeepPath(size_t length, const std::string& leaf) {
  std::string path;
  char letter = 'a';
  while (length - leaf.size() - path.size() > 101) {
    path += std::string(100, letter) + "/";
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
  }
  const size_t last = length - leaf.size() - path.size();  // 1 to 101, its slash included
  if (last > 1) path += std::string(last - 1, 'z') + "/";
  return path.size() + leaf.size() < length ? "Z" + path + leaf : path + leaf;
}

// The argument and each list entry are names whole, up to 4,096 bytes: the console, the report
// beside the source and the report's file column show them whole. A name of more than 4,096
// bytes keeps its first 4,096, which the system refuses (as it refuses the whole name).
TEST(WholeNamesTest, ArgumentsAndListEntries) {
  struct Case {
    std::string name;
    bool opens;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123.PRG", true},  // 34
      {DeepPath(300, "Deep.PRG"), true},
      {DeepPath(4100, "Deep.PRG"), false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.name.size() == 34 || c.name.size() == 300 || c.name.size() == 4100);
    for (bool listed : {false, true}) {
      SCOPED_TRACE(std::to_string(c.name.size()) + (listed ? " in a list" : " as the argument"));
      Sandbox box;
      const size_t slash = c.name.rfind('/');
      if (c.opens && slash != std::string::npos) MakeDirs(box, c.name.substr(0, slash));
      if (c.opens) WriteFile(box, c.name, DosText({"FUNCTION Deep"}));
      WriteFile(box, c.name.substr(0, 33), DosText({"FUNCTION Cut"}));
      WriteFile(box, "LIST.LST", c.name + "\n");
      RunResult run = RunTool(box, WithArgs({listed ? "@LIST.LST" : c.name}));
      if (!c.opens) {
        ExpectRun(run, Head() + Aborted(c.name.substr(0, 4096)), 1);
        continue;
      }
      const std::string display = DisplayOf(c.name);
      ExpectRun(run, Head() + Progress(display, 1) + Totals(1, 1), 0);
      const std::string report = c.name.substr(0, c.name.size() - 3) + "FUN";
      EXPECT_EQ(ReadFile(box, report), ReportOf({ReportLine("Deep", display, 1, 'F')}));
    }
  }
}

TEST(SingleFileModeTest, EmptyArgumentReadsStandardInput) {
  Sandbox box;
  RunResult run =
      RunTool(box, WithArgs({""}).FeedInput(DosText({"FUNCTION FromPipe", "x", "PROC Second"})));
  ExpectRun(run, Head() + Progress("", 3) + Totals(3, 2), 0);
  // The empty name with its extension replaced.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{".FUN"}));
  EXPECT_EQ(ReadFile(box, ".FUN"),
            ReportOf({ReportLine("FromPipe", "", 1, 'F'),
                      ReportLine("Second", "", 3, 'P')}));
}

TEST(DisplayNameTest, LowerCasedWithAPlainFirstLetterCapitalised) {
  struct Case {
    std::string file;
    std::string display;
    const char* onWindows = nullptr;  // why the case is left out there
  };
  const Case cases[] = {
      {"MAIN.PRG", "Main.prg"},
      {"main.prg", "Main.prg"},
      {"1ST.PRG", "1st.prg"},
      {"_X.PRG", "_x.prg"},
      // On Linux a name is bytes, UTF-8 or not: only its ASCII letters fold, so that a UTF-8
      // name stays itself, and code page 437 capitals (A with diaeresis, C with cedilla) stay.
      {"\x8e" "BC.PRG", "\x8e" "bc.prg", RawNameBytesDiffer},
      {"\x80" "A.PRG", "\x80" "a.prg", RawNameBytesDiffer},
      {"\x99\x9a\xa5.PRG", "\x99\x9a\xa5.prg", RawNameBytesDiffer},
      {"\xc3\x9altimas.prg", "\xc3\x9altimas.prg", RawNameBytesDiffer},          // Últimas
      {"\xc5\x9awi\xc4\x99to.prg", "\xc5\x9awi\xc4\x99to.prg", RawNameBytesDiffer},  // Święto
      {"p\xc5\x99" "ehled.prg", "P\xc5\x99" "ehled.prg", RawNameBytesDiffer},       // přehled
  };
  for (const Case& c : cases) {
    if (SkipCaseOnWindows(c.file, c.onWindows)) continue;
    SCOPED_TRACE(c.file);
    Sandbox box;
    WriteFile(box, c.file, DosText({"PROC P"}));
    RunResult run = RunTool(box, WithArgs({c.file}));
    ExpectRun(run, Head() + Progress(c.display, 1) + Totals(1, 1), 0);
    std::string report = c.file.substr(0, c.file.size() - 3) + "FUN";
    EXPECT_EQ(ReadFile(box, report), ReportOf({ReportLine("P", c.display, 1, 'P')}));
  }
}

TEST(ListModeTest, ReadsTheListedSourcesInOrder) {
  Sandbox box;
  WriteTwoSources(box);
  WriteFile(box, "SOURCES.LST", DosText({"B.PRG", "A.PRG"}));
  RunResult run = RunTool(box, WithArgs({"@SOURCES.LST"}));
  ExpectRun(run, Head() + Progress("B.prg", 3) + Progress("A.prg", 2) + Totals(5, 3), 0);
  // Named after the first entry, not after the list.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"A.PRG", "B.FUN", "B.PRG", "SOURCES.LST"}));
  EXPECT_EQ(ReadFile(box, "B.FUN"),
            ReportOf({ReportLine("Alpha", "A.prg", 1, 'F'),
                      ReportLine("Aux", "A.prg", 2, 'P'),
                      ReportLine("Beta", "B.prg", 3, 'P')}));
}

// Lists whose entries are the standard input or odd names. Standard input, when it is a
// source, holds one declaration.
TEST(ListModeTest, Entries) {
  struct Case {
    const char* what;
    std::string list;
    std::string console;  // after the banner and the capacity line
    int exitCode;
    const char* onWindows = nullptr;  // why the case is left out there
  };
  const std::string a = Progress("A.prg", 2);
  const std::string b = Progress("B.prg", 3);
  const std::string in = Progress("", 1);
  const Case cases[] = {
      {"last line without line end", DosTextNoFinalEnd({"A.PRG", "B.PRG"}), a + b + Totals(5, 3),
       0},
      {"last line with line end", DosText({"A.PRG", "B.PRG"}), a + b + Totals(5, 3), 0},
      {"empty line in the middle", DosText({"A.PRG", "", "B.PRG"}), a + in + b + Totals(6, 4), 0},
      {"empty last line", DosText({"A.PRG", ""}), a + in + Totals(3, 3), 0},
      {"empty list", "", in + Totals(1, 1), 0},
      {"Ctrl-Z only", "\x1a", in + Totals(1, 1), 0},
      {"data after Ctrl-Z unread", "A.PRG\r\n\x1a" "B.PRG\r\n", a + Totals(2, 2), 0},
      {"an entry is whole", DosText({"ABCDEFGHIJKLMNOPQRSTUVWXYZ.PRG_EXTRA_TAIL", "B.PRG"}),
       Aborted("ABCDEFGHIJKLMNOPQRSTUVWXYZ.PRG_EXTRA_TAIL"), 1},
      {"spaces kept", DosText({" A.PRG ", "B.PRG"}), Progress(" a.prg ", 1) + b + Totals(4, 2), 0,
       WindowsDropsTrailingSpacesAndDots},
      {"LF ends an entry", "A.PRG\nB.PRG\n", a + b + Totals(5, 3), 0},
      {"lone CR ends an entry", "A.PRG\rB.PRG", a + b + Totals(5, 3), 0},
      {"LF CR is two line ends: an empty entry between", "A.PRG\n\rB.PRG", a + in + b + Totals(6, 4),
       0},
      {"a list from find", "./A.PRG\n./B.PRG\n",
       Progress("./a.prg", 2) + Progress("./b.prg", 3) + Totals(5, 3), 0},
      {"byte-order mark before the first entry", "\xEF\xBB\xBF" "A.PRG\r\nB.PRG\r\n",
       a + b + Totals(5, 3), 0},
  };
  for (const Case& c : cases) {
    if (SkipCaseOnWindows(c.what, c.onWindows)) continue;
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteTwoSources(box);
    WriteFile(box, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.PRG_EX", DosText({"FUNCTION Cut"}));
    WriteFile(box, " A.PRG ", DosText({"FUNCTION Spaced"}));
    WriteFile(box, "L.LST", c.list);
    RunResult run = RunTool(box, WithArgs({"@L.LST"}).FeedInput(DosText({"FUNCTION FromStdin"})));
    ExpectRun(run, Head() + c.console, c.exitCode);
  }
}

TEST(ListModeTest, EmptyListFileMakesStandardInputTheSource) {
  Sandbox box;
  WriteFile(box, "EMPTY.LST", "");
  RunResult run =
      RunTool(box, WithArgs({"@EMPTY.LST"}).FeedInput(DosText({"FUNCTION Foo", "PROC Bar"})));
  ExpectRun(run, Head() + Progress("", 2) + Totals(2, 2), 0);
  EXPECT_EQ(ReadFile(box, ".FUN"),
            ReportOf({ReportLine("Bar", "", 2, 'P'),
                      ReportLine("Foo", "", 1, 'F')}));
}

TEST(ListModeTest, AtAloneReadsTheNamesFromStandardInput) {
  Sandbox box;
  WriteTwoSources(box);
  RunResult run = RunTool(box, WithArgs({"@"}).FeedInput(DosTextNoFinalEnd({"B.PRG", "A.PRG"})));
  ExpectRun(run, Head() + Progress("B.prg", 3) + Progress("A.prg", 2) + Totals(5, 3), 0);
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"A.PRG", "B.FUN", "B.PRG"}));
}

TEST(ListModeTest, StandardInputAsListAndSourceIsReadInPiecesOf128) {
  Sandbox box;
  WriteTwoSources(box);
  // The list takes the first 128 bytes into its own buffer, so a source on the same standard
  // input starts reading at byte 128.
  {
    SCOPED_TRACE("list ends with an empty name; the source finds nothing left");
    RunResult run =
        RunTool(box, WithArgs({"@"}).FeedInput(DosText({"A.PRG", "", "FUNCTION Lost"})));
    // "FUNCTION Lost" is read as the third name.
    ExpectRun(run, Head() + Progress("A.prg", 2) + Progress("", 0) + Aborted("FUNCTION Lost"), 1);
  }
  {
    SCOPED_TRACE("the source reads from byte 128 on");
    std::string piece = "\r\n\x1a";  // an empty name, then the end of the list
    piece.resize(128, '#');
    RunResult run =
        RunTool(box, WithArgs({"@"}).FeedInput(piece + DosText({"FUNCTION Late", "PROC Later"})));
    ExpectRun(run, Head() + Progress("", 2) + Totals(2, 2), 0);
    EXPECT_EQ(ReadFile(box, ".FUN"),
              ReportOf({ReportLine("Late", "", 1, 'F'),
                        ReportLine("Later", "", 2, 'P')}));
  }
}

TEST(ConsoleTest, SameBytesInAFileAsInAPipe) {
  Sandbox box;
  WriteTwoSources(box);
  WriteFile(box, "L.LST", DosText({"A.PRG", "B.PRG"}));
  RunResult piped = RunTool(box, WithArgs({"@L.LST"}));
  RunResult filed = RunTool(box, WithArgs({"@L.LST"}).OutputToFile("OUT.TXT"));
  EXPECT_EQ(filed.ExitCode, 0);
  std::string expected = Head() + Progress("A.prg", 2) + Progress("B.prg", 3) + Totals(5, 3);
  EXPECT_EQ(MaskCapacity(piped.Out), expected);
  EXPECT_EQ(MaskCapacity(ReadFile(box, "OUT.TXT")), expected);
}

TEST(ConsoleTest, NullDeviceAsStandardOutput) {
  Sandbox box;
  WriteTwoSources(box);
  RunResult run = RunTool(box, WithArgs({"A.PRG"}).OutputToFile("/dev/null"));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadFile(box, "A.FUN"),
            ReportOf({ReportLine("Alpha", "A.prg", 1, 'F'),
                      ReportLine("Aux", "A.prg", 2, 'P')}));
}

}  // namespace
