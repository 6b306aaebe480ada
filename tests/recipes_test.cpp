// The README's recipes for running over a tree, run as a user copies them: the list is made by
// the very command the README shows (find, git, and under Windows cmd's dir), then the tool
// reads it. A tree as a checkout leaves it: nested folders, LF line ends, names in any case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/run_tool.h"

namespace {

constexpr const char* FindRecipe = "find . -iname '*.prg' > LIST";
constexpr const char* GitRecipe = "git -c core.quotePath=false ls-files ':(icase)*.prg' > LIST";
constexpr const char* DirRecipe = "dir /s /b *.prg > LIST.TXT";

struct Source {
  std::string Path;  // relative to the top of the tree
  std::string Bytes;
  int Lines;
  int Declared;
};

const std::vector<Source>& TreeSources() {
  static const std::vector<Source> sources = {
      {"MAIN.PRG", "FUNCTION Main\r\n  RETURN NIL\r\n", 2, 1},
      {"src/util.prg", "PROCEDURE Util\n  x := 1\nfunction GetCount: Integer;\n", 3, 2},
      {"src/reports/monthly/summary/Totals.Prg", "* totals\nFUNC Totals(n)\n", 2, 1},
      {"lib/Some File.prg", "\xEF\xBB\xBF" "PROC Spaced\n", 1, 1},
  };
  return sources;
}

void MakeTree(const Sandbox& box) {
  for (const Source& source : TreeSources()) {
    const size_t slash = source.Path.rfind('/');
    if (slash != std::string::npos) MakeDirs(box, source.Path.substr(0, slash));
    WriteFile(box, source.Path, source.Bytes);
  }
  WriteFile(box, "src/NOTES.TXT", "PROC NotASource\n");
}

// Runs Command in the sandbox through the shell; its exit status.
int InSandbox(const Sandbox& box, const std::string& command) {
  return std::system(("cd '" + box.Dir + "' && " + command).c_str());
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

bool ReadmeHolds(const std::string& text) {
  std::ifstream in(std::string(TOLVARN_SOURCE_DIR) + "/README.md", std::ios::binary);
  const std::string readme(std::istreambuf_iterator<char>(in), {});
  return readme.find(text) != std::string::npos;
}

// The run over the list: every source once, in the list's order, each with its lines, and the
// report beside the first.
void ExpectEveryFile(const Sandbox& box, const RunResult& run, const std::string& listName,
                     const std::string& prefix, bool backslashes = false) {
  EXPECT_EQ(run.ExitCode, 0) << Shown(run.Out, 2000);
  EXPECT_EQ(run.Err, "");
  std::vector<std::string> expected;
  int lines = 0, declared = 0;
  std::string first;
  for (const std::string& entry : Entries(ReadFile(box, listName))) {
    bool known = false;
    for (const Source& source : TreeSources()) {
      std::string path = prefix + source.Path;
      if (backslashes)
        for (char& c : path) c = c == '/' ? '\\' : c;
      // The listed name is the file's, in whatever letter case the system lists it.
      if (DisplayOf(path) != DisplayOf(entry)) continue;
      known = true;
      expected.push_back(Progress(DisplayOf(entry), static_cast<uint64_t>(source.Lines)));
      lines += source.Lines;
      declared += source.Declared;
    }
    EXPECT_TRUE(known) << "listed: " << Shown(entry);
    if (first.empty()) first = entry;
  }
  EXPECT_EQ(expected.size(), TreeSources().size());
  std::string console = Head();
  for (const std::string& line : expected) console += line;
  console += Totals(static_cast<uint64_t>(lines), static_cast<uint64_t>(declared));
  EXPECT_EQ(MaskCapacity(run.Out), console);
  EXPECT_FALSE(first.empty());
}

TEST(RecipesTest, FindOnLinux) {
  if (ToolIsWindows()) GTEST_SKIP() << "find and a Linux shell make this list";
  ASSERT_TRUE(ReadmeHolds(FindRecipe));
  Sandbox box;
  MakeTree(box);
  ASSERT_EQ(InSandbox(box, FindRecipe), 0);
  RunResult run = RunTool(box, WithArgs({"@LIST"}));
  ExpectEveryFile(box, run, "LIST", "./");
  // find names the files ./MAIN.PRG and so on: the first one's report lands beside it.
  const std::string first = Entries(ReadFile(box, "LIST"))[0];
  const std::string report = first.substr(2, first.rfind('.') - 2) + ".FUN";
  EXPECT_TRUE(Exists(box, report)) << report;
}

TEST(RecipesTest, GitLsFilesOnLinux) {
  if (ToolIsWindows()) GTEST_SKIP() << "git and a Linux shell make this list";
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  ASSERT_TRUE(ReadmeHolds(GitRecipe));
  Sandbox box;
  MakeTree(box);
  ASSERT_EQ(InSandbox(box, "git init -q && git add -A"), 0);
  ASSERT_EQ(InSandbox(box, GitRecipe), 0);
  RunResult run = RunTool(box, WithArgs({"@LIST"}));
  ExpectEveryFile(box, run, "LIST", "");
  // git lists in byte order: MAIN.PRG first.
  EXPECT_TRUE(Exists(box, "MAIN.FUN"));
}

TEST(RecipesTest, DirOnWindows) {
  if (!ToolIsWindows()) GTEST_SKIP() << "cmd's dir makes this list, under wine";
  ASSERT_TRUE(ReadmeHolds(DirRecipe));
  Sandbox box;
  MakeTree(box);
  ASSERT_EQ(InSandbox(box, ToolLauncher() + " cmd /c \"" + DirRecipe + "\""), 0);
  RunResult run = RunTool(box, WithArgs({"@LIST.TXT"}));
  // Absolute names: the drive wine maps the sandbox to, then its path.
  const std::string listed = ReadFile(box, "LIST.TXT");
  const size_t tree = listed.find(":\\");
  ASSERT_NE(tree, std::string::npos) << Shown(listed);
  ExpectEveryFile(box, run, "LIST.TXT", listed.substr(0, tree + 1) + box.Dir + "/", true);
}

// PowerShell writes a list with Set-Content in the encoding asked for: "-Encoding Oem" gives the
// OEM code page with CR LF; Windows PowerShell's "-Encoding UTF8" puts a byte-order mark first.
// PowerShell does not run here; its bytes do.
TEST(RecipesTest, ListsAsPowerShellWritesThem) {
  ASSERT_TRUE(ReadmeHolds("Set-Content -Encoding Oem LIST.TXT"));
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "OEM" : "UTF-8 with a mark");
    Sandbox box;
    MakeTree(box);
    std::string list = mark;
    for (const Source& source : TreeSources()) list += source.Path + "\r\n";
    WriteFile(box, "LIST.TXT", list);
    RunResult run = RunTool(box, WithArgs({"@LIST.TXT"}));
    ExpectEveryFile(box, run, "LIST.TXT", "");
    EXPECT_TRUE(Exists(box, "MAIN.FUN"));
  }
}

}  // namespace
