// The README's recipes for running over a tree, run as a user copies them: each recipe, as the
// README writes it, runs in the shell (or, against the Windows build under wine, in cmd) at the
// top of a tree as a checkout leaves it (nested folders, LF line ends, names in any case,
// Clipper and Pascal sources side by side), with `tolvarn` found on the PATH. Each makes its
// list, runs the tool once over it and leaves one report, ALL.FUN, at the top, or a tags file
// there; in a tree without such sources it runs nothing, so nothing waits for typed input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"

namespace {

namespace fs = std::filesystem;

// The sources' kinds as the recipes list them: a report's recipe lists one language's
// sources, a tags file's every reader's, Harbour's headers and its functions written in C too.
enum class Language { Clipper, ClipperHeader, C, Pascal };

constexpr const char* FindPrg =
    "find . -iname '*.prg' > LIST && test -s LIST && TOLVARN_REPORT=ALL.FUN tolvarn @LIST";
constexpr const char* FindPascal =
    "find . \\( -iname '*.pas' -o -iname '*.pp' -o -iname '*.inc' \\) > LIST && test -s LIST && "
    "TOLVARN_REPORT=ALL.FUN tolvarn @LIST";
constexpr const char* GitPrg =
    "git -c core.quotePath=false ls-files ':(icase)*.prg' > LIST && test -s LIST && "
    "TOLVARN_REPORT=ALL.FUN tolvarn @LIST";
constexpr const char* GitPascal =
    "git -c core.quotePath=false ls-files ':(icase)*.pas' ':(icase)*.pp' ':(icase)*.inc' > LIST "
    "&& test -s LIST && TOLVARN_REPORT=ALL.FUN tolvarn @LIST";
constexpr const char* WalkTags = "TOLVARN_TAGS=tags tolvarn .";
constexpr const char* FindTags =
    "find . \\( -iname '*.prg' -o -iname '*.ch' -o -iname '*.c' -o -iname '*.cpp' -o -iname '*.pas' "
    "-o -iname '*.pp' -o -iname '*.inc' -o -iname '*.lpr' -o -iname '*.dpr' \\) > LIST && "
    "test -s LIST && TOLVARN_TAGS=tags tolvarn @LIST";
// cmd's recipes, a command a line; the Pascal one is the Clipper one with the README's other
// dir line.
constexpr const char* CmdPrgDir = "dir /s /b *.prg > LIST.TXT";
constexpr const char* CmdPascalDir = "dir /s /b *.pas *.pp *.inc > LIST.TXT";
std::string CmdReport(const std::string& dir) {
  return "set TOLVARN_REPORT=ALL.FUN\n" + dir + "\nif not errorlevel 1 tolvarn @LIST.TXT";
}
constexpr const char* CmdTags =
    "set TOLVARN_TAGS=tags\ndir /s /b *.prg *.ch *.c *.cpp *.pas *.pp *.inc *.lpr *.dpr > LIST.TXT\n"
    "if not errorlevel 1 tolvarn @LIST.TXT";

// A declaration of a source: in the report with its kind letter, or not (0); a tag with its
// kind and the fields after "language:", or not (empty), named TagName where that differs from
// the report's name.
struct Decl {
  std::string Name;
  int Line;
  char ReportKind;
  std::string TagFields;
  std::string TagName = {};
};

struct Source {
  std::string Path;  // relative to the top of the tree
  Language Lang;
  std::string Bytes;
  int Lines;
  std::vector<Decl> Decls;
};

const std::vector<Source>& TreeSources() {
  static const std::vector<Source> sources = {
      {"MAIN.PRG", Language::Clipper, "FUNCTION Main\r\n  RETURN NIL\r\nSTATIC FUNCTION Tidy()\r\n",
       3, {{"Main", 1, 'F', "f"}, {"Tidy", 3, 0, "f\tfile:"}}},
      {"src/util.prg", Language::Clipper, "PROCEDURE Util\n  x := 1\nfunction GetCount: Integer;\n",
       3, {{"Util", 1, 'P', "p"}, {"GetCount", 3, 'F', "f"}}},
      {"src/reports/monthly/summary/Totals.Prg", Language::Clipper,
       "* totals\nFUNC Totals(n)\nMETHOD Sum() CLASS TTotals\n", 3,
       {{"Totals", 2, 'F', "f"}, {"Sum", 3, 0, "m\tclass:TTotals"}}},
      {"lib/Some File.prg", Language::Clipper, "\xEF\xBB\xBF" "PROC Spaced\n", 1,
       {{"Spaced", 1, 'P', "p"}}},
      {"pas/Shapes.pas", Language::Pascal,
       "unit Shapes;\nfunction Area(W, H: Real): Real;\nconstructor TShape.Create;\n", 3,
       {{"Shapes", 1, 0, "u"}, {"Area", 2, 'F', "f"},
        {"TShape.Create", 3, 0, "p\tclass:TShape", "Create"}}},
      {"pas/rtl/System.PP", Language::Pascal, "procedure Halt;\r\n", 1, {{"Halt", 1, 'P', "p"}}},
      {"pas/rtl/defines.inc", Language::Pascal, "{$define X}\nfunction Max(a, b: Integer): Integer;\n",
       2, {{"Max", 2, 'F', "f"}}},
      {"include/box.ch", Language::ClipperHeader, "#define B_SINGLE 1\n#xcommand CLS => Scroll()\n",
       2, {{"B_SINGLE", 1, 0, "d"}, {"CLS", 2, 0, "d"}}},
      {"src/trim.c", Language::C, "HB_FUNC( ALLTRIM )\n{\n}\n", 3, {{"ALLTRIM", 1, 0, "f"}}},
  };
  return sources;
}

void MakeDirsOf(const Sandbox& box, const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(box, path.substr(0, slash));
}

// The tree, with files of other names beside the sources; with Sources false, those alone.
void MakeTree(const Sandbox& box, bool sources = true) {
  if (sources)
    for (const Source& source : TreeSources()) {
      MakeDirsOf(box, source.Path);
      WriteFile(box, source.Path, source.Bytes);
    }
  MakeDirs(box, "src");
  WriteFile(box, "src/NOTES.TXT", "PROC NotASource\n");
  MakeDirs(box, "pas/doc");
  WriteFile(box, "pas/doc/Shapes.txt", "function NotASourceEither;\n");
}

bool ReadmeHolds(const std::string& text) {
  std::ifstream in(std::string(TOLVARN_SOURCE_DIR) + "/README.md", std::ios::binary);
  const std::string readme(std::istreambuf_iterator<char>(in), {});
  return readme.find(text) != std::string::npos;
}

// The names of a list, one a line, whatever its line ends; a byte-order mark first is none.
std::vector<std::string> Entries(std::string text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::string> entries;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    entries.push_back(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return entries;
}

// A folder of the test's own, outside the tree: the recipe's `tolvarn` and cmd's batch file.
struct Scripts {
  Sandbox Dir;

  // `tolvarn` for the shell: a script that starts the tool under test.
  std::string ToolOnPath() {
    std::string start = "#!/bin/sh\nexec ";
    if (!ToolLauncher().empty()) start += "'" + ToolLauncher() + "' ";
    start += "'" + ToolBinary() + "' \"$@\"\n";
    WriteFile(Dir, "tolvarn", start);
    EXPECT_EQ(::chmod(Dir.Path("tolvarn").c_str(), 0755), 0);
    return Dir.Dir;
  }
};

// Runs Recipe in the tree through the shell, with `tolvarn` on the PATH. The harness starts the
// shell as the launcher of the tool; the tool's command line, which it appends, is left to the
// script's positional parameters, unused.
RunResult RunInShell(const Sandbox& tree, const std::string& recipe, RunOptions options) {
  Scripts scripts;
  const std::string script = "PATH='" + scripts.ToolOnPath() + "':\"$PATH\"\n" + recipe + "\n";
  options.StartThrough({"/bin/sh", "-c", script, "sh"});
  return RunTool(tree, options);
}

// The Windows name of a Linux path, as wine's drive Z: reaches it.
std::string WindowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// Runs cmd's Recipe in the tree as a batch file of its lines (commands not echoed, as typed at
// the prompt), with the folder of the tool under test, tolvarn.exe, on cmd's PATH.
RunResult RunInCmd(const Sandbox& tree, const std::string& recipe, RunOptions options) {
  Scripts scripts;
  std::string batch = "@echo off\r\n";
  for (char c : recipe) batch += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteFile(scripts.Dir, "RECIPE.BAT", batch + "\r\n");
  const std::string tool = fs::absolute(ToolBinary()).string();
  options.WithEnvironment("WINEPATH=" + WindowsPath(fs::path(tool).parent_path().string()));
  options.StartThrough({"/bin/sh", "-c",
                        "exec '" + ToolLauncher() + "' cmd /c '" +
                            WindowsPath(scripts.Dir.Path("RECIPE.BAT")) + "'",
                        "sh"});
  return RunTool(tree, options);
}

bool CmdCanStartTheTool(std::string& why) {
  if (!ToolIsWindows() || ToolLauncher().empty()) {
    why = "cmd runs this recipe, under wine";
    return false;
  }
  if (fs::path(ToolBinary()).filename() != "tolvarn.exe") {
    why = "cmd finds the tool on its PATH by the name tolvarn.exe";
    return false;
  }
  return true;
}

// The sources of the tree that List names, matched by their names as the system lists them
// (Windows in whatever letter case); every source of the language once.
struct Listed {
  const Source* Of;
  std::string Entry;
};
std::vector<Listed> Match(const std::vector<std::string>& entries, const std::string& prefix,
                          bool backslashes, std::vector<Language> languages) {
  std::vector<Listed> listed;
  for (const std::string& entry : entries) {
    const Source* found = nullptr;
    for (const Source& source : TreeSources()) {
      std::string path = prefix + source.Path;
      if (backslashes) std::replace(path.begin(), path.end(), '/', '\\');
      if (DisplayOf(path) == DisplayOf(entry)) found = &source;
    }
    EXPECT_NE(found, nullptr) << "listed: " << Shown(entry);
    if (found != nullptr) listed.push_back({found, entry});
  }
  size_t wanted = 0;
  for (const Source& source : TreeSources())
    wanted += std::count(languages.begin(), languages.end(), source.Lang);
  EXPECT_EQ(listed.size(), wanted);
  for (const Listed& l : listed)
    EXPECT_NE(std::count(languages.begin(), languages.end(), l.Of->Lang), 0) << l.Entry;
  return listed;
}

// One banner and one total: the run took every listed source, in the list's order.
std::string ConsoleOf(const std::vector<Listed>& listed, bool tags) {
  std::string console = Head();
  uint64_t lines = 0, found = 0;
  for (const Listed& l : listed) {
    console += Progress(DisplayOf(l.Entry), static_cast<uint64_t>(l.Of->Lines));
    lines += static_cast<uint64_t>(l.Of->Lines);
    for (const Decl& decl : l.Of->Decls) found += tags ? !decl.TagFields.empty() : decl.ReportKind != 0;
  }
  return console + Totals(lines, found);
}

std::string Folded(std::string name, bool capitals) {
  for (char& c : name) {
    if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!capitals && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return name;
}

// The report of the listed sources: by name with letter case ignored (the names here are
// ASCII), equal names in the order found; the file column as wide as the widest display name.
std::string ReportOfListed(const std::vector<Listed>& listed) {
  struct Row {
    std::string Key, Name, File;
    int Line;
    char Kind;
  };
  std::vector<Row> rows;
  size_t column = 12;
  for (const Listed& l : listed) {
    const std::string display = DisplayOf(l.Entry);
    column = std::max(column, display.size());
    for (const Decl& decl : l.Of->Decls)
      if (decl.ReportKind != 0)
        rows.push_back({Folded(decl.Name, false), decl.Name, display, decl.Line, decl.ReportKind});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.Key < b.Key; });
  std::vector<std::string> lines;
  for (const Row& row : rows)
    lines.push_back(ReportLine(row.Name, row.File, static_cast<uint64_t>(row.Line), row.Kind, column));
  return ReportOf(lines);
}

// The tag lines of the listed sources, after the pseudo-tags: by name with ASCII letters
// folded to capitals, bytewise; the files named as listed.
std::string TagLinesOf(const std::vector<Listed>& listed) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Listed& l : listed)
    for (const Decl& decl : l.Of->Decls)
      if (!decl.TagFields.empty()) {
        const std::string& name = decl.TagName.empty() ? decl.Name : decl.TagName;
        const std::string line = std::to_string(decl.Line);
        const char* language = l.Of->Lang == Language::Pascal ? "Pascal"
                               : l.Of->Lang == Language::C    ? "C"
                                                              : "xBase";
        rows.emplace_back(Folded(name, true), name + '\t' + l.Entry + '\t' + line + ";\"\t" +
                                                  decl.TagFields[0] + "\tline:" + line +
                                                  "\tlanguage:" + language +
                                                  decl.TagFields.substr(1) + '\n');
      }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& row : rows) text += row.second;
  return text;
}

// The files of the tree whose names end in .FUN, relative to its top.
std::vector<std::string> ReportsIn(const Sandbox& box) {
  std::vector<std::string> reports;
  for (const auto& entry : fs::recursive_directory_iterator(box.Dir))
    if (entry.path().extension() == ".FUN")
      reports.push_back(fs::relative(entry.path(), box.Dir).generic_string());
  return reports;
}

// The run over the list: every source of the languages once, one banner, one total, and the
// one report at the top of the tree.
void ExpectReportRun(const Sandbox& box, const RunResult& run, const std::string& listName,
                     const std::string& prefix, bool backslashes, std::vector<Language> languages) {
  EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out, 2000);
  const std::vector<Listed> listed =
      Match(Entries(ReadFile(box, listName)), prefix, backslashes, languages);
  EXPECT_EQ(MaskCapacity(run.Out), ConsoleOf(listed, false));
  EXPECT_EQ(ReportsIn(box), std::vector<std::string>{"ALL.FUN"});
  EXPECT_EQ(ReadFile(box, "ALL.FUN"), ReportOfListed(listed));
}

// The run over Entries, as the list names the sources or the tree gives them.
void ExpectTagsRun(const Sandbox& box, const RunResult& run, const std::vector<std::string>& entries,
                   const std::string& prefix, bool backslashes) {
  EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out, 2000);
  const std::vector<Listed> listed =
      Match(entries, prefix, backslashes,
            {Language::Clipper, Language::ClipperHeader, Language::C, Language::Pascal});
  EXPECT_EQ(MaskCapacity(run.Out), ConsoleOf(listed, true));
  EXPECT_TRUE(ReportsIn(box).empty());
  std::string tags = ReadFile(box, "tags");
  // The Windows build's names are in UTF-8, which its first pseudo-tag says.
  if (ToolIsWindows()) {
    EXPECT_EQ(tags.rfind("!_TAG_FILE_ENCODING\tutf-8\t//\n", 0), 0u);
  }
  EXPECT_NE(tags.find("!_TAG_FILE_FORMAT\t2\t"), std::string::npos) << Shown(tags);
  while (tags.compare(0, 6, "!_TAG_") == 0) tags.erase(0, tags.find('\n') + 1);
  EXPECT_EQ(tags, TagLinesOf(listed));
}

bool HaveGit() { return std::system("git --version >/dev/null 2>&1") == 0; }

TEST(RecipesTest, FindOnLinux) {
  if (ToolIsWindows()) GTEST_SKIP() << "find and a Linux shell run this recipe";
  const struct {
    const char* Recipe;
    Language Lang;
  } cases[] = {{FindPrg, Language::Clipper}, {FindPascal, Language::Pascal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Recipe);
    ASSERT_TRUE(ReadmeHolds(c.Recipe));
    Sandbox box;
    MakeTree(box);
    const RunResult run = RunInShell(box, c.Recipe, WithArgs({}));
    EXPECT_EQ(run.Err, "");
    // find names the files ./MAIN.PRG and so on.
    ExpectReportRun(box, run, "LIST", "./", false, {c.Lang});
  }
}

TEST(RecipesTest, GitLsFilesOnLinux) {
  if (ToolIsWindows()) GTEST_SKIP() << "git and a Linux shell run this recipe";
  if (!HaveGit()) GTEST_SKIP() << "git is not installed";
  const struct {
    const char* Recipe;
    Language Lang;
  } cases[] = {{GitPrg, Language::Clipper}, {GitPascal, Language::Pascal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Recipe);
    ASSERT_TRUE(ReadmeHolds(c.Recipe));
    Sandbox box;
    MakeTree(box);
    ASSERT_EQ(std::system(("cd '" + box.Dir + "' && git init -q && git add -A").c_str()), 0);
    const RunResult run = RunInShell(box, c.Recipe, WithArgs({}));
    EXPECT_EQ(run.Err, "");
    ExpectReportRun(box, run, "LIST", "", false, {c.Lang});
  }
}

// In a tree without the sources a recipe looks for, the guard keeps the tool from starting: an
// empty list would name the standard input, and the tool would wait there, here on a pipe that
// stays open. The recipe ends at once, prints nothing and leaves no report.
TEST(RecipesTest, NothingToListStartsNothing) {
  struct Case {
    std::string Recipe;
    bool Cmd;
    bool Git;
  };
  std::vector<Case> cases;
  std::string why;
  if (ToolIsWindows()) {
    if (!CmdCanStartTheTool(why)) GTEST_SKIP() << why;
    cases = {{CmdReport(CmdPrgDir), true, false}, {CmdTags, true, false}};
  } else {
    cases = {{FindPrg, false, false}, {FindPascal, false, false}, {FindTags, false, false}};
    if (HaveGit()) cases.push_back({GitPascal, false, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Recipe);
    ASSERT_TRUE(ReadmeHolds(c.Recipe));
    Sandbox box;
    MakeTree(box, false);
    if (c.Git) {
      ASSERT_EQ(std::system(("cd '" + box.Dir + "' && git init -q && git add -A").c_str()), 0);
    }
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    RunOptions options = WithArgs({}).InputFromFd(input[0]).WithTimeout(std::chrono::seconds(15));
    const RunResult run = c.Cmd ? RunInCmd(box, c.Recipe, options) : RunInShell(box, c.Recipe, options);
    ::close(input[0]);
    ::close(input[1]);
    EXPECT_FALSE(run.TimedOut) << "the recipe waits";
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    const std::string list = c.Cmd ? "LIST.TXT" : "LIST";
    EXPECT_EQ(ReadFile(box, list), "");
    EXPECT_TRUE(ReportsIn(box).empty());
    EXPECT_FALSE(Exists(box, "tags"));
  }
}

TEST(RecipesTest, TagsOfATreeOnLinux) {
  if (ToolIsWindows()) GTEST_SKIP() << "find and a Linux shell run this recipe";
  ASSERT_TRUE(ReadmeHolds(FindTags));
  Sandbox box;
  MakeTree(box);
  const RunResult run = RunInShell(box, FindTags, WithArgs({}));
  EXPECT_EQ(run.Err, "");
  // Names relative to the tags file's folder, the top of the tree: as find lists them.
  ExpectTagsRun(box, run, Entries(ReadFile(box, "LIST")), "./", false);
}

// The tree with no list: its sources in the byte order of their paths, named from the current
// folder without "./", the files of other extensions left out.
TEST(RecipesTest, TagsOfATreeWithNoList) {
  if (ToolIsWindows()) GTEST_SKIP() << "a Linux shell runs this recipe";
  ASSERT_TRUE(ReadmeHolds(WalkTags));
  Sandbox box;
  MakeTree(box);
  const RunResult run = RunInShell(box, WalkTags, WithArgs({}));
  EXPECT_EQ(run.Err, "");
  std::vector<std::string> paths;
  for (const Source& source : TreeSources()) paths.push_back(source.Path);
  std::sort(paths.begin(), paths.end());
  ExpectTagsRun(box, run, paths, "", false);
}

// cmd's dir lists absolute names: the drive wine maps the sandbox to, then its path.
TEST(RecipesTest, DirOnWindows) {
  std::string why;
  if (!CmdCanStartTheTool(why)) GTEST_SKIP() << why;
  ASSERT_TRUE(ReadmeHolds(CmdReport(CmdPrgDir)));
  ASSERT_TRUE(ReadmeHolds(CmdPascalDir));
  const struct {
    std::string Recipe;
    Language Lang;
  } cases[] = {{CmdReport(CmdPrgDir), Language::Clipper},
               {CmdReport(CmdPascalDir), Language::Pascal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Recipe);
    Sandbox box;
    MakeTree(box);
    const RunResult run = RunInCmd(box, c.Recipe, WithArgs({}));
    ExpectReportRun(box, run, "LIST.TXT", WindowsPath(box.Dir) + "\\", true, {c.Lang});
  }
}

TEST(RecipesTest, TagsOfATreeOnWindows) {
  std::string why;
  if (!CmdCanStartTheTool(why)) GTEST_SKIP() << why;
  ASSERT_TRUE(ReadmeHolds(CmdTags));
  Sandbox box;
  MakeTree(box);
  const RunResult run = RunInCmd(box, CmdTags, WithArgs({}));
  // Absolute names, as given.
  ExpectTagsRun(box, run, Entries(ReadFile(box, "LIST.TXT")), WindowsPath(box.Dir) + "\\", true);
}

// PowerShell writes a list with Set-Content in the encoding asked for: "-Encoding Oem" gives the
// OEM code page with CR LF; Windows PowerShell's "-Encoding UTF8" puts a byte-order mark first.
// PowerShell does not run here; its bytes do, and the tool is started as the recipe starts it,
// PowerShell's quotes taken off.
TEST(RecipesTest, ListsAsPowerShellWritesThem) {
  ASSERT_TRUE(ReadmeHolds("$env:TOLVARN_REPORT = 'ALL.FUN'"));
  ASSERT_TRUE(ReadmeHolds("Set-Content -Encoding Oem LIST.TXT; tolvarn '@LIST.TXT'"));
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "OEM" : "UTF-8 with a mark");
    Sandbox box;
    MakeTree(box);
    std::string list = mark;
    for (const Source& source : TreeSources())
      if (source.Lang == Language::Clipper) list += source.Path + "\r\n";
    WriteFile(box, "LIST.TXT", list);
    const RunResult run =
        RunTool(box, WithArgs({"@LIST.TXT"}).WithEnvironment("TOLVARN_REPORT=ALL.FUN"));
    EXPECT_EQ(run.Err, "");
    ExpectReportRun(box, run, "LIST.TXT", "", false, {Language::Clipper});
  }
}

}  // namespace
