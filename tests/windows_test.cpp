// What only the Windows build does: the backslash separates directories in the names of a
// list file, names match in any letter case, the "*.PRG" search looks at real extensions, and
// a console read of nothing is a break or a typed Ctrl-Z. Each of those tests skips itself on
// other hosts; what the Windows host once got wrong and every host must do runs everywhere.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/terminal.h"

namespace {

constexpr const char* WindowsOnly = "Windows behaviour; this host has its own file names";
constexpr const char* WindowsConsoleOnly =
    "a Windows console: wine makes one of a pseudo-terminal; this host reads the terminal itself";

TEST(WindowsTest, BackslashPathsInAListFile) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  MakeDir(box, "SUB");
  MakeDir(box, "SUB/DEEP");
  WriteFile(box, "SUB/A.PRG", DosText({"FUNCTION InSub"}));
  WriteFile(box, "SUB/DEEP/B.PRG", DosText({"* deeper", "PROC Deeper"}));
  WriteFile(box, "L.LST", DosText({"SUB\\A.PRG", "SUB\\DEEP\\B.PRG"}));
  ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
            Head() + Progress("Sub\\a.prg", 1) + Progress("Sub\\deep\\b.prg", 2) + Totals(3, 2),
            0);
  // The report keeps the directory part of the first entry.
  EXPECT_EQ(ListDir(box), (std::vector<std::string>{"L.LST", "SUB"}));
  EXPECT_EQ(ListDir(box, "SUB"), (std::vector<std::string>{"A.FUN", "A.PRG", "DEEP"}));
  // The file column as wide as its widest name, 14 characters.
  EXPECT_EQ(ReadFile(box, "SUB/A.FUN"),
            ReportOf({ReportLine("Deeper", "Sub\\deep\\b.prg", 2, 'P', 14),
                      ReportLine("InSub", "Sub\\a.prg", 1, 'F', 14)}));
}

TEST(WindowsTest, NamesMatchInAnyLetterCase) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"list entry", {"@L.LST"}},
      {"argument", {"main.prg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    WriteFile(box, "MAIN.PRG", DosText({"FUNCTION Main", "PROC Init"}));
    WriteFile(box, "L.LST", DosText({"main.prg"}));
    ExpectRun(RunTool(box, WithArgs(c.args)), Head() + Progress("Main.prg", 2) + Totals(2, 2), 0);
    // A new file keeps the letter case it was created with.
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"L.LST", "MAIN.PRG", "main.FUN"}));
    EXPECT_EQ(ReadFile(box, "main.FUN"), ReportOf({ReportLine("Init", "Main.prg", 2, 'P'),
                                                   ReportLine("Main", "Main.prg", 1, 'F')}));
  }
}

// The system's own search also matches the short 8.3 form of a name, in which "y.prgx" ends
// in ".PRG"; only a real extension of PRG, in any case, counts.
TEST(WindowsTest, SearchMatchesTheRealExtensionInAnyCase) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  WriteFile(box, "x.Prg", DosText({"FUNCTION Found"}));
  for (const char* name : {"y.prgx", "LONGER_NAME.PRG_OLD", "z.txt"})
    WriteFile(box, name, DosText({"FUNCTION NotFound"}));
  ExpectRun(RunTool(box, {}), Head() + Progress("X.prg", 1) + Totals(1, 1), 0);
  EXPECT_EQ(ReadFile(box, "x.FUN"), ReportOf({ReportLine("Found", "X.prg", 1, 'F')}));
}

// "a.FUN" names the source A.FUN itself on a file system that ignores letter case.
TEST(WindowsTest, ReportNamedLikeASourceInAnotherCaseIsRefused) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  const std::string source = DosText({"FUNCTION Keep"});
  WriteFile(box, "A.FUN", source);
  ExpectRun(RunTool(box, WithArgs({"a.fun"})),
            Head() + Progress("A.fun", 1) +
                "Report file a.FUN is one of the sources, not overwritten\r\nProgram Aborted\r\n",
            1);
  EXPECT_EQ(ListDir(box), std::vector<std::string>{"A.FUN"});
  EXPECT_EQ(ReadFile(box, "A.FUN"), source);
}

// Every name the system lists opens as itself, whatever the OEM code page can spell: with
// "l.prg" beside a name that best-fit conversion would spell so (an l with a stroke), each is
// read once, and a name the code page has no letter for shows that letter as "?". Wine maps
// the UTF-8 names of this host to those wide names in a UTF-8 locale.
TEST(WindowsTest, EveryNameOpensAsItself) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  const std::string stroke = "\xC5\x82";  // U+0142 in UTF-8, which code page 437 lacks
  const std::string acute = "\xC3\x9A";   // U+00DA likewise
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Report;                  // TOLVARN_REPORT, or empty
    bool Plain = true;                   // l.prg is there
    std::vector<std::string> Shown = {};  // the progress lines, in any order
    std::string Console = {};            // or the whole console after the banner
    std::string ReportFile = {};         // a report to look at, on this host's side
  };
  const Case cases[] = {
      {"a wildcard", {"*.prg"}, "", true, {Progress("L.prg", 1), Progress("?.prg", 2),
                                            Progress("?ltimas.prg", 3)}},
      {"the search", {}, "", true, {Progress("L.prg", 1), Progress("?.prg", 2),
                                    Progress("?ltimas.prg", 3)}},
      {"a wildcard without the best-fit name", {"*.prg"}, "", false,
       {Progress("?.prg", 2), Progress("?ltimas.prg", 3)}},
      {"the argument", {stroke + ".prg"}, "", true, {},
       Progress("?.prg", 2) + Totals(2, 2), stroke + ".FUN"},
      {"the report's name", {"l.prg"}, stroke + ".FUN", true, {},
       Progress("L.prg", 1) + Totals(1, 1), stroke + ".FUN"},
      {"a name no file has", {"\xC5\x84.prg"}, "", true, {}, Aborted("?.prg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    if (c.Plain) WriteFile(box, "l.prg", DosText({"FUNCTION Plain"}));
    WriteFile(box, stroke + ".prg", DosText({"FUNCTION Stroke", "PROC Second"}));
    WriteFile(box, acute + "ltimas.prg", DosText({"* one", "* two", "PROC Last"}));
    RunOptions options = WithArgs(c.Args).WithEnvironment("LC_ALL=C.UTF-8");
    if (!c.Report.empty()) options.WithEnvironment("TOLVARN_REPORT=" + c.Report);
    const RunResult run = RunTool(box, options);
    if (c.Shown.empty()) {
      ExpectRun(run, Head() + c.Console, c.Console.ends_with("Aborted\r\n") ? 1 : 0);
    } else {
      EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out);
      std::vector<std::string> lines = SplitLines(MaskCapacity(run.Out));
      ASSERT_EQ(lines.size(), 2 + c.Shown.size() + 2) << Shown(run.Out);
      std::vector<std::string> shown(lines.begin() + 2, lines.end() - 2), expected = c.Shown;
      std::sort(shown.begin(), shown.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(shown, expected) << "each name read once, as itself";
    }
    if (!c.ReportFile.empty()) {
      EXPECT_FALSE(Exists(box, "l.FUN"));
      const std::string report = ReadFile(box, c.ReportFile);
      EXPECT_EQ(report, c.Args[0] == "l.prg"
                            ? ReportOf({ReportLine("Plain", "L.prg", 1, 'F')})
                            : ReportOf({ReportLine("Second", "?.prg", 2, 'P'),
                                        ReportLine("Stroke", "?.prg", 1, 'F')}));
    }
  }
}

// A list entry that holds the escape byte other than as the tool writes it names no file: not
// the file its name stops at before NUL, nor one the code page spells, nor one it breaks.
TEST(WindowsTest, OnlyTheToolsOwnEscapesNameFiles) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  WriteFile(box, "a.prg", DosText({"FUNCTION Alpha"}));
  WriteFile(box, "AB.prg", DosText({"FUNCTION Beta"}));
  for (const std::string& entry : {std::string("a.prg\x1F" "0000anything.prg"),
                                   std::string("A\x1F" "0042.prg"), std::string("a\x1F" "00.prg")}) {
    SCOPED_TRACE(Shown(entry));
    WriteFile(box, "L.LST", entry + "\r\n");
    char shown[64];
    size_t n = 0;
    for (size_t i = 0; i < entry.size(); ++i) {
      const bool escape = entry[i] == '\x1F' && i + 4 < entry.size() &&
                          std::isxdigit(static_cast<unsigned char>(entry[i + 1])) &&
                          std::isxdigit(static_cast<unsigned char>(entry[i + 4]));
      shown[n++] = escape ? '?' : entry[i];
      if (escape) i += 4;
    }
    ExpectRun(RunTool(box, WithArgs({"@L.LST"})),
              Head() + Aborted(std::string(shown, n)), 1);
  }
}

// A file by its whole name on this host's side, or "(none)".
std::string ReadWhole(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "(none)";
  std::string bytes;
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
  std::fclose(file);
  return bytes;
}

// The tags file in every form of name Windows takes, on another drive too: each name it gives
// a source opens that source from the tags file's folder, and a name outside the code page is
// written in UTF-8, as the file says.
TEST(WindowsTest, TagsFileNamesOpenFromItsFolderInEveryForm) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) GTEST_SKIP() << "the C: drive of wine is found through WINEPREFIX";
  const std::string stroke = "\xC5\x82";  // U+0142 in UTF-8, which code page 437 lacks
  Sandbox box;
  MakeDir(box, "out");
  WriteFile(box, "a.prg", DosText({"FUNCTION Alpha"}));
  WriteFile(box, stroke + ".prg", DosText({"FUNCTION Stroke"}));
  std::string windowsBox = box.Dir;  // as wine's Z: drive names it
  std::replace(windowsBox.begin(), windowsBox.end(), '/', '\\');
  const std::string onC = "tolvarn-tags-" + std::to_string(::getpid());
  struct Case {
    std::string Tags;     // TOLVARN_TAGS
    std::string Written;  // where the file is, on this host's side
    std::string Folder;   // its folder there
  };
  const Case cases[] = {
      {"C:\\" + onC, std::string(prefix) + "/drive_c/" + onC, std::string(prefix) + "/drive_c"},
      {"Z:out\\tags1", box.Path("out/tags1"), box.Path("out")},
      {"\\\\?\\Z:" + windowsBox + "\\out\\tags2", box.Path("out/tags2"), box.Path("out")},
      {windowsBox + "\\out\\tags3", box.Path("out/tags3"), box.Path("out")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tags);
    const RunResult run =
        RunTool(box, WithArgs({"a.prg", stroke + ".prg"}).WithEnvironment("TOLVARN_TAGS=" + c.Tags));
    EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out);
    const std::string tags = ReadWhole(c.Written);
    std::remove(c.Written.c_str());
    EXPECT_EQ(tags.rfind("!_TAG_FILE_ENCODING\tutf-8\t//\n", 0), 0u) << Shown(tags);
    int named = 0;
    for (size_t at = 0, end; (end = tags.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = tags.substr(at, end - at);
      if (line.rfind("!_TAG_", 0) == 0) continue;
      const size_t a = line.find('\t'), b = line.find('\t', a + 1);
      std::string file = line.substr(a + 1, b - a - 1);
      // On this host's side: the Z: drive is the root, backslashes are slashes.
      if (file.rfind("Z:\\", 0) == 0) file = file.substr(2);
      std::replace(file.begin(), file.end(), '\\', '/');
      const std::string path = file[0] == '/' ? file : c.Folder + "/" + file;
      const std::string wanted = line.substr(0, a) == "Alpha" ? "a.prg" : stroke + ".prg";
      EXPECT_EQ(ReadWhole(path), ReadFile(box, wanted)) << line;
      ++named;
    }
    EXPECT_EQ(named, 2) << Shown(tags);
  }
}

// A pattern opens as every name does: one of 260 characters or more in the system's long form.
TEST(WindowsTest, APatternOfAnyLength) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  std::string folder;
  for (char c : {'a', 'b', 'c', 'd'}) folder += (folder.empty() ? "" : "/") + std::string(60, c);
  const std::string name = std::string(52, 'S') + ".PRG";
  Sandbox box;
  MakeDirs(box, folder);
  WriteFile(box, folder + "/" + name, DosText({"FUNCTION Deep"}));
  std::string pattern = folder + "/" + std::string(51, 'S') + "*.PRG";
  std::replace(pattern.begin(), pattern.end(), '/', '\\');
  ASSERT_EQ(pattern.size(), 300u);
  const std::string found = pattern.substr(0, pattern.rfind('\\') + 1) + name;
  ExpectRun(RunTool(box, WithArgs({pattern})),
            Head() + Progress(DisplayOf(found), 1) + Totals(1, 1), 0);
  EXPECT_TRUE(Exists(box, folder + "/" + std::string(52, 'S') + ".FUN"));
}

// An existing hidden or system file is not replaced by the report, as the system refuses to
// create a file of ordinary attributes over one. Wine keeps the attributes of a file in an
// extended attribute of this host's file.
TEST(WindowsTest, AHiddenFileIsNoReportToReplace) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsOnly;
  Sandbox box;
  WriteFile(box, "X.PRG", DosText({"FUNCTION X"}));
  WriteFile(box, "X.FUN", "hidden\r\n");
  if (::setxattr(box.Path("X.FUN").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
    GTEST_SKIP() << "this file system keeps no extended attributes for wine";
  ExpectRun(RunTool(box, WithArgs({"X.PRG"})), Head() + Progress("X.prg", 1) + Aborted("X.FUN"), 1);
  EXPECT_EQ(ReadFile(box, "X.FUN"), "hidden\r\n");
}

// The whole argument reaches the run driver, which keeps it whole up to 4,096 bytes; a command
// line of 1,024 bytes or more was once taken as no name at all, so the standard input was read.
// A name longer than the classic 260 characters of a Windows path opens there too.
TEST(LongArgumentTest, KeptWholeUpTo4096Bytes) {
  const std::string missing = "NOFILE-0123456789abcdefghijklmnopqrstuvwxyz";
  // A source 300 characters deep: folders of 60, then the file.
  std::string deep;
  for (char c : {'a', 'b', 'c', 'd'}) deep += std::string(60, c) + "/";
  const std::string folder = deep.substr(0, deep.size() - 1);
  deep += std::string(300 - deep.size() - 4, 'S') + ".PRG";
  struct Case {
    const char* what;
    std::string argument;
    std::string console;
    int exitCode;
  };
  // Prefix, then Filler repeated, to Length characters.
  auto text = [](std::string prefix, const std::string& filler, size_t length) {
    while (prefix.size() < length) prefix += filler;
    prefix.resize(length);
    return prefix;
  };
  const Case cases[] = {
      {"1,100 characters naming no file", text("", missing, 1100),
       Head() + Aborted(text("", missing, 1100)), 1},
      {"a list of 1,100 characters that is not there", text("@", missing, 1100),
       Aborted(text("@", missing, 1100)), 1},
      {"8,000 characters: the first 4,096 are no file", text("", missing, 8000),
       Head() + Aborted(text("", missing, 4096)), 1},
      {"300 characters naming a source", deep, Head() + Progress(DisplayOf(deep), 1) + Totals(1, 1),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    MakeDirs(box, folder);
    WriteFile(box, deep, DosText({"FUNCTION Found"}));
    ExpectRun(RunTool(box, WithArgs({c.argument})), c.console, c.exitCode);
    const std::string report = deep.substr(0, deep.size() - 3) + "FUN";
    EXPECT_EQ(Exists(box, report), c.exitCode == 0);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(box, report), ReportOf({ReportLine("Found", DisplayOf(deep), 1, 'F')}));
    }
  }
}

// A name is kept up to 4,096 bytes, which no system opens: never a shorter name, as Windows
// would open "a.prg" for "a.prg" and spaces, whose trailing spaces it drops.
TEST(LongArgumentTest, ANameCutTo4096BytesOpensNothing) {
  const std::string padded = "a.prg" + std::string(5000, ' ');
  const std::string kept = padded.substr(0, 4096);
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Console;
  };
  const Case cases[] = {
      {"an argument", {padded}, Head() + Aborted(kept)},
      {"a list entry", {"@L.LST"}, Head() + Aborted(kept)},
      {"a list entry after a source", {"a.prg", "@L.LST"},
       Head() + Progress("A.prg", 1) + Aborted(kept)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteFile(box, "a.prg", DosText({"FUNCTION A"}));
    WriteFile(box, "L.LST", DosText({padded}));
    ExpectRun(RunTool(box, WithArgs(c.Args)), c.Console, 1);
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"L.LST", "a.prg"}));
  }
}

// The system's search takes a wildcard in the last part of a pattern only: one in a folder is
// a name that no file has, on every host.
TEST(WildcardTest, AWildcardInAFolderIsAName) {
  Sandbox box;
  MakeDir(box, "sub");
  WriteFile(box, "sub/a.prg", DosText({"FUNCTION A"}));
  for (const std::string pattern : {"s*\\*.prg", "s?b/a.prg"}) {
    SCOPED_TRACE(pattern);
    ExpectRun(RunTool(box, WithArgs({pattern})), Head() + Aborted(pattern), 1);
  }
}

// The console answers Ctrl-C with a read of nothing and may run the break handler only after
// the read has returned; a read of nothing without a break is a Ctrl-Z typed at the start of a
// line. Wine's console gives the read of nothing for a typed Ctrl-C but never runs the
// handler, so the break arrives, as from a late handler, with SIGINT, which wine turns into a
// call of it; without SIGINT the read of nothing stands for the typed Ctrl-Z.
TEST(WindowsConsoleTest, ReadOfNothingIsABreakOrTheEndOfTheData) {
  if (!ToolIsWindows()) GTEST_SKIP() << WindowsConsoleOnly;
  struct Case {
    const char* what;
    bool lateBreak;
    std::string console;
    int exitCode;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"the handler runs 100 ms after the read", true, Head() + Opening(""), 255, {}},
      {"no break: a typed Ctrl-Z", false, Head() + Progress("", 1) + Totals(1, 1), 0, {".FUN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    Terminal terminal = OpenTerminal(/*raw=*/true);
    ASSERT_GE(terminal.Master, 0);
    // The source is typed at the console, its first line ahead of time.
    ASSERT_TRUE(Type(terminal, "FUNCTION Typed\r"));
    Child child = Launch(box, WithArgs({""}).InputFromFd(terminal.Slave));
    // The console reaches the pipe in pieces of 128 bytes: the first, with the capacity line,
    // is written just before the tool reads the source. A Ctrl-C typed while no read waits is
    // lost, so the tool is given a moment to read the first line and wait for the next.
    EXPECT_TRUE(WaitForOutput(child, "memory supply.", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Type(terminal, "\x03"));
    if (c.lateBreak) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(child.Pid, SIGINT);
    }
    RunResult run = Finish(child);
    CloseTerminal(terminal);
    ExpectRun(run, c.console, c.exitCode);
    EXPECT_EQ(ListDir(box), c.files);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(box, ".FUN"), ReportOf({ReportLine("Typed", "", 1, 'F')}));
    }
  }
}

}  // namespace
