// tolvarn-gtags run by the real GNU Global, through the labels the README gives: gtags indexes a
// tree, and global's answers (definitions, references, the index kept up to date, vim's
// cscope and gtags.vim) are checked against the tags file of the same tree and against the
// references expected; over a tree in the shape of Harbour's, over Debian's Free Pascal
// sources, over files that are no sources, and with Global killed while it runs. The
// protocol alone under wine for the Windows build.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tests/run_tool.h"

namespace {

namespace fs = std::filesystem;

const std::string GtagsFilter = TOLVARN_GTAGS_BINARY;
const std::string SystemConf = "/etc/gtags/gtags.conf";
const std::string Terminator = "--filter-terminator=###terminator###\n";

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Shell {
  int Status = -1;
  std::string Out;
};

// Runs Command in sh, its standard input /dev/null unless it says otherwise; what it writes on
// its standard output.
Shell RunShell(const std::string& command) {
  Shell shell;
  FILE* pipe = ::popen(("exec 2>&1 </dev/null; " + command).c_str(), "r");
  if (pipe == nullptr) return shell;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shell.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  shell.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return shell;
}

// The whole file; nothing when it cannot be read to its end. A process's file under /proc
// fails to read (ESRCH) once the process ends, which the stream's buffer throws for.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The README's labels as a user adds them to the system's gtags.conf, its ctagscom the built
// tolvarn-gtags.
std::string Configuration() {
  const std::string readme = ReadWhole(std::string(TOLVARN_SOURCE_DIR) + "/README.md");
  const std::string open = "cat >> ~/.globalrc <<'END'\n";
  const size_t from = readme.find(open);
  const size_t to = readme.find("\nEND\n", from);
  EXPECT_NE(from, std::string::npos) << "no labels in the README";
  if (from == std::string::npos || to == std::string::npos) return "";
  std::string labels = readme.substr(from + open.size(), to + 1 - from - open.size());
  const std::string installed = ":ctagscom=/usr/bin/tolvarn-gtags:";
  const size_t at = labels.find(installed);
  EXPECT_NE(at, std::string::npos) << labels;
  if (at != std::string::npos) labels.replace(at, installed.size(), ":ctagscom=" + GtagsFilter + ":");
  return ReadWhole(SystemConf) + labels;
}

class GtagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ToolIsWindows()) GTEST_SKIP() << "Global here runs the parsers of Linux";
    if (!Have("gtags") || !Have("global")) GTEST_SKIP() << "needs GNU Global (apt-get install global)";
    if (!fs::exists(SystemConf)) GTEST_SKIP() << "no " << SystemConf << " to add the labels to";
  }
};

// "name\tpath\tline", the paths relative to the tree.
using Places = std::set<std::string>;

std::string Place(const std::string& name, const std::string& path, const std::string& line) {
  return name + "\t" + path + "\t" + line;
}

// The tags of the tags file at TagsPath whose sources are under Tree, by name.
std::map<std::string, Places> TagsOf(const std::string& tagsPath, const std::string& tree) {
  std::ifstream in(tagsPath, std::ios::binary);
  const fs::path folder = fs::path(tagsPath).parent_path();
  const fs::path top = fs::path(tree).lexically_normal();
  std::map<std::string, Places> tags;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("!_TAG_", 0) == 0) continue;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find(";\"\t", b + 1);
    const std::string file = line.substr(a + 1, b - a - 1);
    const fs::path whole = file[0] == '/' ? fs::path(file) : (folder / file).lexically_normal();
    tags[line.substr(0, a)].insert(
        Place(line.substr(0, a), whole.lexically_relative(top).string(), line.substr(b + 1, c - b - 1)));
  }
  return tags;
}

// The tags file of Tree made by tolvarn over the whole tree, at TagsPath (outside the tree).
void MakeTags(const std::string& tree, const std::string& tagsPath) {
  const Shell run = RunShell("cd " + Quoted(tree) + " && TOLVARN_TAGS=" + Quoted(tagsPath) +
                        " timeout 120 " + Quoted(ToolBinary()) + " . >/dev/null");
  ASSERT_EQ(run.Status, 0) << run.Out;
}

// Global's settings for a tree: its configuration, its label, and where its index is when not
// in it. The label is in the environment, as the README has it: global -u runs gtags again, and
// without GTAGSLABEL that gtags takes the label "default", which leaves the sources of xBase
// and Pascal out of the index.
struct Index {
  std::string Tree, Conf, DbPath, Label = "tolvarn-harbour";
  std::string Env() const {
    std::string env = "GTAGSCONF=" + Quoted(Conf) + " GTAGSLABEL=" + Label;
    if (!DbPath.empty()) env += " GTAGSROOT=" + Quoted(Tree) + " GTAGSDBPATH=" + Quoted(DbPath);
    return env;
  }
};

Shell Gtags(const Index& index, int seconds = 120) {
  return RunShell("cd " + Quoted(index.Tree) + " && " + index.Env() + " timeout " +
             std::to_string(seconds) + " gtags " +
             (index.DbPath.empty() ? "" : Quoted(index.DbPath)));
}

Shell GlobalUpdate(const Index& index) {
  return RunShell("cd " + Quoted(index.Tree) + " && " + index.Env() + " timeout 120 global -u");
}

// Global's answer for each name, in one shell: Options ("-x", "-rx") in the ctags format
// (--result=ctags: the same fields as -x's, a TAB between them, the line's text left out).
std::map<std::string, Places> Ask(const Index& index, const std::string& options,
                                  const std::vector<std::string>& names, const std::string& scratch) {
  const std::string list = scratch + "/names";
  {
    std::ofstream out(list);
    for (const std::string& name : names) out << name << "\n";
  }
  const Shell run = RunShell("cd " + Quoted(index.Tree) + " && export " + index.Env() +
                        " && timeout 300 sh -c 'while IFS= read -r n; do echo \"=== $n\"; global " +
                        options + " --result=ctags -- \"$n\"; done' < " + Quoted(list));
  EXPECT_EQ(run.Status, 0) << run.Out.substr(0, 2000);
  std::map<std::string, Places> answers;
  std::istringstream in(run.Out);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("=== ", 0) == 0) {
      current = line.substr(4);
      answers[current];
      continue;
    }
    const size_t a = line.find('\t'), b = line.rfind('\t');
    if (a == std::string::npos || a == b) {
      ADD_FAILURE() << "global " << options << " " << current << ": " << line;
      continue;
    }
    answers[current].insert(Place(line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)));
  }
  return answers;
}

// Places as "path:line", the name left out: references carry the name asked for.
std::set<std::string> Lines(const Places& places) {
  std::set<std::string> lines;
  for (const std::string& place : places) {
    const size_t a = place.find('\t'), b = place.rfind('\t');
    lines.insert(place.substr(a + 1, b - a - 1) + ":" + place.substr(b + 1));
  }
  return lines;
}

// For every name of the tags file: global -x finds the very tags of the name.
void ExpectDefinitionsAreTheTags(const Index& index, const std::string& tagsPath,
                                 const std::string& scratch) {
  const std::map<std::string, Places> tags = TagsOf(tagsPath, index.Tree);
  ASSERT_FALSE(tags.empty());
  std::vector<std::string> names;
  for (const auto& [name, places] : tags) names.push_back(name);
  const std::map<std::string, Places> answers = Ask(index, "-x", names, scratch);
  for (const auto& [name, places] : tags) {
    const auto found = answers.find(name);
    EXPECT_EQ(found == answers.end() ? Places() : found->second, places) << "global -x " << name;
  }
}

// A tree in the shape of Harbour's: a class with its data and method, a call of a function of
// another file, message sends, names in comments and strings, a header of the preprocessor's
// names, a function written in C, and a Pascal unit with its program. Lines are counted below.
void MakeHarbourTree(const std::string& tree) {
  WriteWhole(tree + "/src/main.prg",
             "#include \"hbclass.ch\"\r\n"                    // 1
             "\r\n"                                           // 2
             "CREATE CLASS TWidget INHERIT TBase\r\n"         // 3
             "   DATA cText INIT \"\"\r\n"                    // 4
             "   METHOD Paint( nX )\r\n"                      // 5
             "ENDCLASS\r\n"                                   // 6
             "\r\n"                                           // 7
             "METHOD Paint( nX ) CLASS TWidget\r\n"           // 8
             "   ::cText := AllTrim( ::cText )\r\n"           // 9
             "   ::Paint( nX - 1 )\r\n"                       // 10
             "   RETURN Self\r\n"                             // 11
             "\r\n"                                           // 12
             "FUNCTION Main()\r\n"                            // 13
             "   LOCAL o := TWidget():New()\r\n"              // 14
             "   o:Paint( 1 )\r\n"                            // 15
             "   // Helper() in a comment\r\n"                // 16
             "   ? \"Helper() in a string\"\r\n"              // 17
             "   helper( K_ESC )\r\n"                         // 18
             "   RETURN NIL\r\n");                            // 19
  WriteWhole(tree + "/src/util.prg",
             "PROCEDURE Helper( x )\r\n"                      // 1
             "   /* Paint( x ) */\r\n"                        // 2
             "   RETURN\r\n");                                // 3
  WriteWhole(tree + "/include/inkey.ch",
             "#define K_ESC 27\n"
             "#xcommand DEFAULT <v> TO <x> => IF <v> == NIL ; <v> := <x> ; END\n");
  WriteWhole(tree + "/src/rtl/trim.c",
             "/* HB_FUNC( NOTATAG ) */\nHB_FUNC( ALLTRIM )\n{\n   hb_retc( \"x\" );\n}\n");
  WriteWhole(tree + "/src/shapes.pas",
             "unit Shapes;\n"                                 // 1
             "interface\n"                                    // 2
             "type\n"                                         // 3
             "  TColor = (clRed, clGreen);\n"                 // 4
             "  TShape = class(TObject)\n"                    // 5
             "  private\n"                                    // 6
             "    FColor: TColor;\n"                          // 7
             "  public\n"                                     // 8
             "    procedure Draw;\n"                          // 9
             "    property Color: TColor read FColor;\n"      // 10
             "  end;\n"                                       // 11
             "const\n"                                        // 12
             "  MaxShapes = 10;\n"                            // 13
             "implementation\n"                               // 14
             "procedure TShape.Draw;\n"                       // 15
             "begin\n"                                        // 16
             "  draw;\n"                                      // 17
             "end;\n"                                         // 18
             "end.\n");                                       // 19
  WriteWhole(tree + "/src/app.pas",
             "program App;\n"                                 // 1
             "uses Shapes;\n"                                 // 2
             "var S: TShape;\n"                               // 3
             "begin\n"                                        // 4
             "  S.DRAW; { Draw in a comment }\n"              // 5
             "  WriteLn('Draw', MaxShapes, Ord(clRed));\n"    // 6
             "end.\n");                                       // 7
}

// A fresh sandbox holding the tree in tree/ with the README's configuration at its top, and
// the tags file beside the tree.
struct HarbourIndex {
  Sandbox Box;
  Index Global;
  std::string TagsPath;
  HarbourIndex() {
    Global.Tree = Box.Path("tree");
    Global.Conf = Global.Tree + "/gtags.conf";
    TagsPath = Box.Path("tags");
    MakeHarbourTree(Global.Tree);
    WriteWhole(Global.Conf, Configuration());
  }
};

// global -rx for each name: the places expected, "path:line".
using References = std::map<std::string, std::set<std::string>>;

void ExpectReferences(const Index& index, const References& expected, const std::string& scratch) {
  std::vector<std::string> names;
  for (const auto& [name, lines] : expected) names.push_back(name);
  const std::map<std::string, Places> answers = Ask(index, "-r", names, scratch);
  for (const auto& [name, lines] : expected) {
    const auto found = answers.find(name);
    EXPECT_EQ(found == answers.end() ? std::set<std::string>() : Lines(found->second), lines)
        << "global -rx " << name;
  }
}

TEST_F(GtagsTest, DefinitionsAndReferencesOfAHarbourTree) {
  HarbourIndex h;
  const Shell run = Gtags(h.Global);
  ASSERT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Out, "") << "gtags complains";
  MakeTags(h.Global.Tree, h.TagsPath);
  ExpectDefinitionsAreTheTags(h.Global, h.TagsPath, h.Box.Dir);
  // The text global -x shows is the definition's line.
  const Shell shown = RunShell("cd " + Quoted(h.Global.Tree) + " && global -x Paint");
  EXPECT_EQ(shown.Out,
            "Paint               5 src/main.prg     METHOD Paint( nX )\n"
            "Paint               8 src/main.prg     METHOD Paint( nX ) CLASS TWidget\n");
  ExpectReferences(h.Global,
                   {
                       // Message sends, in its own class and from another function.
                       {"Paint", {"src/main.prg:10", "src/main.prg:15"}},
                       // Called in another file, in another letter case; not in a comment or string.
                       {"Helper", {"src/main.prg:18"}},
                       {"helper", {}},
                       // Written in C, called from xBase as AllTrim.
                       {"ALLTRIM", {"src/main.prg:9"}},
                       {"K_ESC", {"src/main.prg:18"}},
                       {"TWidget", {"src/main.prg:8", "src/main.prg:14"}},
                       {"cText", {"src/main.prg:9"}},
                       {"Main", {}},
                       // Pascal: a method called bare and qualified, in capitals, a type and
                       // an enumerator, each part of TShape.Draw.
                       {"Draw", {"src/shapes.pas:17", "src/app.pas:5"}},
                       {"TShape", {"src/shapes.pas:15", "src/app.pas:3"}},
                       {"TColor", {"src/shapes.pas:7", "src/shapes.pas:10"}},
                       {"FColor", {"src/shapes.pas:10"}},
                       {"MaxShapes", {"src/app.pas:6"}},
                       {"clRed", {"src/app.pas:6"}},
                       {"Shapes", {"src/app.pas:2"}},
                   },
                   h.Box.Dir);
}

TEST_F(GtagsTest, GlobalUpdateFollowsEditsAdditionsAndRemovals) {
  HarbourIndex h;
  ASSERT_EQ(Gtags(h.Global).Status, 0);
  const std::string tree = h.Global.Tree;
  // A line inserted at the top of main.prg (its lines shift), a new call in util.prg, a new
  // source, and a source gone.
  std::string main = ReadWhole(tree + "/src/main.prg");
  WriteWhole(tree + "/src/main.prg", "// moved down a line\r\n" + main);
  WriteWhole(tree + "/src/util.prg",
             "PROCEDURE Helper( x )\r\n   /* Paint( x ) */\r\n   MAIN()\r\n   RETURN\r\n");
  WriteWhole(tree + "/src/fresh.prg", "FUNCTION Fresh()\r\n   RETURN Helper( 3 )\r\n");
  fs::remove(tree + "/src/shapes.pas");
  // gtags -u tells a changed file by its time: make sure it moved on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  RunShell("touch " + Quoted(tree + "/src/main.prg") + " " + Quoted(tree + "/src/util.prg"));
  const Shell update = GlobalUpdate(h.Global);
  ASSERT_EQ(update.Status, 0) << update.Out;
  MakeTags(tree, h.TagsPath);
  ExpectDefinitionsAreTheTags(h.Global, h.TagsPath, h.Box.Dir);
  const std::map<std::string, Places> gone = Ask(h.Global, "-x", {"TShape", "Draw", "Fresh"}, h.Box.Dir);
  EXPECT_EQ(gone.at("TShape"), Places());
  EXPECT_EQ(gone.at("Draw"), Places());
  EXPECT_EQ(gone.at("Fresh"), Places({Place("Fresh", "src/fresh.prg", "1")}));
  ExpectReferences(h.Global,
                   {
                       {"Paint", {"src/main.prg:11", "src/main.prg:16"}},
                       {"Helper", {"src/main.prg:19", "src/fresh.prg:2"}},
                       {"Main", {"src/util.prg:3"}},
                       {"K_ESC", {"src/main.prg:19"}},
                       {"TShape", {}},
                       {"MaxShapes", {}},
                   },
                   h.Box.Dir);
}

// A script for vim run without a terminal in Dir; it writes its answers to Dir/vim.out.
std::vector<std::string> RunVim(const std::string& dir, const std::string& script) {
  const std::string path = dir + "/../ask.vim", out = dir + "/../vim.out";
  WriteWhole(path, "set nocompatible nomore shortmess+=A\nlet out = []\n" + script +
                       "call writefile(out, " + Quoted(out) + ")\nqa!\n");
  const Shell run = RunShell("cd " + Quoted(dir) + " && timeout 60 vim -N -u NONE -i NONE -n -es -S " +
                        Quoted(path) + " >/dev/null");
  EXPECT_EQ(run.Status, 0) << run.Out;
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(GtagsTest, VimThroughGtagsCscopeAndGtagsVim) {
  if (!Have("vim") || !Have("gtags-cscope")) GTEST_SKIP() << "needs vim and gtags-cscope";
  HarbourIndex h;
  ASSERT_EQ(Gtags(h.Global).Status, 0);
  // The list of the matches in the quickfix list, then a jump to a name of one definition.
  const std::string list =
      "for e in getqflist()\n  call add(out, bufname(e.bufnr) . ':' . e.lnum)\nendfor\n"
      "call add(out, '--')\n";
  std::string script =
      "set csprg=gtags-cscope cscopequickfix=g-,c-\ncs add GTAGS\n"
      "cs find g Paint\n" + list + "cs find c Helper\n" + list + "cs find c Draw\n" + list +
      "set cscopequickfix=\nenew\ncs find g Helper\n"
      "call add(out, expand('%') . ':' . line('.'))\n";
  const std::string plugin = "/usr/share/vim/addons/plugin/gtags.vim";
  const bool gtagsVim = fs::exists(plugin);
  if (gtagsVim) script += "source " + plugin + "\nGtags -r Paint\n" + list + "Gtags MaxShapes\n" + list;
  else std::cout << "[ left out ] gtags.vim: not installed at " << plugin << std::endl;
  std::vector<std::string> expected = {
      "src/main.prg:5",  "src/main.prg:8",    "--",
      "src/main.prg:18", "--",
      "src/app.pas:5",   "src/shapes.pas:17", "--",
      "src/util.prg:1"};
  if (gtagsVim) {
    for (const char* line : {"src/main.prg:10", "src/main.prg:15", "--", "src/shapes.pas:13", "--"})
      expected.push_back(line);
  }
  EXPECT_EQ(RunVim(h.Global.Tree, script), expected);
}

// Robustness: sources that cannot be read, that are no text, a line of 100 MB, names with
// spaces and bytes outside ASCII. gtags ends well and in time, and has every other source.
TEST_F(GtagsTest, SourcesThatAreNoSourcesLeaveTheOthersIndexed) {
  HarbourIndex h;
  const std::string tree = h.Global.Tree;
  ASSERT_EQ(::symlink("nowhere.prg", (tree + "/dangling.prg").c_str()), 0);
  fs::create_directories(tree + "/folder.prg");
  // No text: neither its definitions nor its spellings of names count (Helper stays Helper).
  const std::string binary = "FUNCTION Hidden()\r\nPROCEDURE HELPER\r\nPROCEDURE HELPER\r\n";
  WriteWhole(tree + "/binary.prg", binary + std::string("\0\x01\x02\xff", 4));
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251 + 1);
  WriteWhole(tree + "/noise.prg", noise);
  WriteWhole(tree + "/with space.prg", "FUNCTION Spaced()\r\n   RETURN Helper()\r\n");
  WriteWhole(tree + "/na\xc3\xafve.prg", "FUNCTION Naive()\r\n   RETURN Helper()\r\n");
  WriteWhole(tree + "/\xe9t\xe9.prg", "FUNCTION Latin()\r\n   RETURN Helper()\r\n");
  {
    // One line of 100 MB inside a string, written a block at a time.
    std::ofstream big(tree + "/long.prg", std::ios::binary);
    big << "FUNCTION Long()\r\n   x := \"";
    const std::string block(1 << 20, 'a');
    for (int i = 0; i < 100; ++i) big << block;
    big << "\"\r\nFUNCTION After()\r\n   RETURN Helper()\r\n";
  }
  const auto start = std::chrono::steady_clock::now();
  const Shell run = Gtags(h.Global, 60);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.Status, 0) << run.Out;
  std::cout << "[ note ] gtags over the tree with a 100 MB line: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms; "
            << run.Out << std::endl;
  const std::map<std::string, Places> answers =
      Ask(h.Global, "-x", {"Helper", "Spaced", "Naive", "Latin", "Long", "After", "Hidden", "Paint"}, h.Box.Dir);
  EXPECT_EQ(answers.at("Helper"), Places({Place("Helper", "src/util.prg", "1")}));
  EXPECT_EQ(answers.at("Spaced"), Places({Place("Spaced", "with space.prg", "1")}));
  EXPECT_EQ(answers.at("Naive"), Places({Place("Naive", "na\xc3\xafve.prg", "1")}));
  EXPECT_EQ(answers.at("Latin"), Places({Place("Latin", "\xe9t\xe9.prg", "1")}));
  EXPECT_EQ(answers.at("Long"), Places({Place("Long", "long.prg", "1")}));
  EXPECT_EQ(answers.at("After"), Places({Place("After", "long.prg", "3")}));
  EXPECT_EQ(answers.at("Hidden"), Places());
  EXPECT_EQ(answers.at("Paint").size(), 2u);
  ExpectReferences(h.Global,
                   {{"Helper",
                     {"src/main.prg:18", "with space.prg:2", "na\xc3\xafve.prg:2", "\xe9t\xe9.prg:2",
                      "long.prg:4"}}},
                   h.Box.Dir);
  // The same again through the tree's own tags file.
  fs::remove(tree + "/dangling.prg");
  fs::remove(tree + "/binary.prg");
  fs::remove(tree + "/noise.prg");
  fs::remove(tree + "/long.prg");
  ASSERT_EQ(Gtags(h.Global, 60).Status, 0);
  MakeTags(tree, h.TagsPath);
  ExpectDefinitionsAreTheTags(h.Global, h.TagsPath, h.Box.Dir);
}

const std::string FreePascal = "/usr/share/fpcsrc/3.2.2";

bool PascalPath(const std::string& path) {
  static const std::set<std::string> extensions = {".pas", ".PAS", ".pp",  ".PP",  ".inc",
                                                   ".INC", ".lpr", ".LPR", ".dpr", ".DPR"};
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && extensions.count(path.substr(dot)) != 0;
}

std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

bool Identifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Each whole word of a Pascal source outside comments, strings and asm blocks, in capitals,
// with its line, handed to Found.
template <typename F>
void Words(const std::string& text, F&& found) {
  size_t i = 0;
  int line = 1;
  bool inAsm = false;
  const size_t n = text.size();
  auto skipTo = [&](const char* end) {
    const size_t e = text.find(end, i);
    const size_t stop = e == std::string::npos ? n : e + std::strlen(end);
    line += static_cast<int>(std::count(text.begin() + i, text.begin() + stop, '\n'));
    i = stop;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '{') {
      skipTo("}");
    } else if (c == '(' && i + 1 < n && text[i + 1] == '*') {
      i += 2;
      skipTo("*)");
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '\'') {
      ++i;
      while (i < n && text[i] != '\'' && text[i] != '\n') ++i;
      if (i < n && text[i] == '\'') ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#' || c == '%') {
      ++i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t from = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      const std::string word = Folded(text.substr(from, i - from));
      if (inAsm) {
        if (word == "END") inAsm = false;
      } else if (word == "ASM") {
        inAsm = true;
      } else {
        found(word, line);
      }
    } else {
      ++i;
    }
  }
}

// Pascal's reserved words and the modifiers a sample of names could hit.
const std::set<std::string> PascalKeywords = {
    "AND", "ARRAY", "AS", "BEGIN", "CASE", "CLASS", "CONST", "CONSTRUCTOR", "DESTRUCTOR", "DIV",
    "DO", "DOWNTO", "ELSE", "END", "EXCEPT", "FILE", "FINALLY", "FOR", "FUNCTION", "GOTO", "IF",
    "IMPLEMENTATION", "IN", "INHERITED", "INTERFACE", "IS", "LABEL", "MOD", "NIL", "NOT", "OBJECT",
    "OF", "ON", "OR", "PACKED", "PROCEDURE", "PROGRAM", "PROPERTY", "RAISE", "RECORD", "REPEAT",
    "SET", "SHL", "SHR", "STRING", "THEN", "TO", "TRY", "TYPE", "UNIT", "UNTIL", "USES", "VAR",
    "WHILE", "WITH", "XOR", "READ", "WRITE", "NAME", "INDEX", "DEFAULT", "MESSAGE", "OVERRIDE",
    "VIRTUAL", "ABSTRACT", "EXTERNAL", "FORWARD", "INLINE", "OPERATOR", "RESOURCESTRING",
    "THREADVAR", "ASM", "SELF", "RESULT", "STORED", "IMPLEMENTS", "OUT", "SPECIALIZE", "GENERIC"};

// The Free Pascal sources, indexed in place with the index outside them: global -x against the
// tags file for names of every kind, global -rx against a search for the names' words.
TEST_F(GtagsTest, TheFreePascalSources) {
  if (!fs::is_directory(FreePascal)) GTEST_SKIP() << "Debian's fpc-source-3.2.2 is not installed";
  if (ToolCountsCoverage())
    GTEST_SKIP() << "counting coverage, the parser's threads update the same counters at every "
                    "step and the whole tree takes minutes; its code counts for no figure";
  if (ToolIsSanitized())
    GTEST_SKIP() << "under the sanitizers the whole tree takes close to the index's bound of "
                    "two minutes; the plain, 32-bit and static builds run it";
  Sandbox box;
  Index index;
  index.Tree = FreePascal;
  index.Conf = box.Path("gtags.conf");
  index.DbPath = box.Path("db");
  fs::create_directories(index.DbPath);
  WriteWhole(index.Conf, Configuration());
  index.Label = "tolvarn";
  const Shell run = Gtags(index);
  ASSERT_EQ(run.Status, 0) << run.Out.substr(0, 4000);
  MakeTags(FreePascal, box.Path("tags"));
  // The tags of the sources Global gives to tolvarn-gtags: its langmap spells the extensions.
  std::map<std::string, Places> tags;
  std::map<std::string, std::string> kindOf;
  {
    std::ifstream in(box.Path("tags"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("!_TAG_", 0) == 0) continue;
      const size_t c = line.find(";\"\t");
      if (c != std::string::npos) kindOf.emplace(line.substr(0, line.find('\t')), line.substr(c + 3, 1));
    }
  }
  for (auto& [name, places] : TagsOf(box.Path("tags"), FreePascal)) {
    Places pascal;
    for (const std::string& place : places)
      if (PascalPath(place.substr(0, place.rfind('\t')))) pascal.insert(place);
    if (!pascal.empty()) tags[name] = pascal;
  }
  ASSERT_GT(tags.size(), 10000u);
  // The spelling each name goes to Global in: the one most of its declarations have, of equal
  // counts the least.
  std::map<std::string, std::pair<size_t, std::string>> spelling;
  for (const auto& [name, places] : TagsOf(box.Path("tags"), FreePascal)) {
    auto& best = spelling[Folded(name)];
    if (best.second.empty() || places.size() > best.first) best = {places.size(), name};
  }
  // About 100 names over the kinds, and names thousands of lines use.
  std::map<std::string, std::vector<std::string>> byKind;
  for (const auto& [name, places] : tags)
    if (Identifier(name) && PascalKeywords.count(Folded(name)) == 0) byKind[kindOf[name]].push_back(name);
  std::vector<std::string> defined;
  for (const auto& [kind, names] : byKind)
    for (size_t i = 0; i < names.size(); i += std::max<size_t>(1, names.size() / 10)) defined.push_back(names[i]);
  const std::map<std::string, Places> definitions = Ask(index, "-x", defined, box.Dir);
  for (const std::string& name : defined)
    EXPECT_EQ(definitions.at(name), tags.at(name)) << "global -x " << name;
  // References: routines, methods, constants and types, named as the tree spells them.
  std::vector<std::string> used = {"Create", "FreeAndNil", "IntToStr", "TStringList", "Exception",
                                   "TObject", "Move", "FillChar", "Assigned", "Destroy"};
  for (const char* kind : {"f", "p", "k", "t", "c", "e", "r"}) {
    const std::vector<std::string>& names = byKind[kind];
    for (size_t i = 0, taken = 0; i < names.size() && taken < 13; i += std::max<size_t>(1, names.size() / 40)) {
      if (spelling[Folded(names[i])].second != names[i]) continue;
      used.push_back(names[i]);
      ++taken;
    }
  }
  // A name the tree declares goes to Global in one spelling: global -rx finds nothing under
  // the others. One it does not declare (Assigned, the compiler's own) is no definition's, and
  // global -rx shows references of definitions alone.
  std::map<std::string, std::string> wanted;  // in capitals, the spelling the tree declares
  for (const std::string& name : std::vector<std::string>(used)) {
    const auto s = spelling.find(Folded(name));
    if (s == spelling.end()) continue;
    wanted[Folded(name)] = s->second.second;
    used.push_back(s->second.second);
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::map<std::string, std::set<std::string>> expected;
  // The definitions' lines, which hold no reference of the name they define.
  std::set<std::string> definitionLines;
  for (const auto& [name, places] : TagsOf(box.Path("tags"), FreePascal)) {
    if (wanted.count(Folded(name)) == 0) continue;
    for (const std::string& place : places) {
      const size_t a = place.find('\t'), b = place.rfind('\t');
      definitionLines.insert(Folded(name) + "\t" + place.substr(a + 1, b - a - 1) + ":" + place.substr(b + 1));
    }
  }
  const Shell files = RunShell("cd " + Quoted(FreePascal) + " && " + index.Env() + " global -P");
  std::istringstream paths(files.Out);
  for (std::string path; std::getline(paths, path);) {
    if (!PascalPath(path)) continue;
    Words(ReadWhole(FreePascal + "/" + path), [&](const std::string& word, int line) {
      const auto w = wanted.find(word);
      if (w == wanted.end()) return;
      const std::string at = path + ":" + std::to_string(line);
      if (definitionLines.count(word + "\t" + at) == 0) expected[w->second].insert(at);
    });
  }
  const std::map<std::string, Places> references = Ask(index, "-r", used, box.Dir);
  size_t compared = 0;
  for (const std::string& name : used) {
    compared += expected[name].size();
    const std::set<std::string> got = Lines(references.at(name));
    const std::set<std::string>& want = expected[name];
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    std::string shown;
    for (size_t i = 0; i < missing.size() && i < 5; ++i) shown += "\n  missing " + missing[i];
    for (size_t i = 0; i < extra.size() && i < 5; ++i) shown += "\n  extra " + extra[i];
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "global -rx " << name << ": " << got.size() << " against " << want.size() << shown;
  }
  std::cout << "[ note ] " << defined.size() << " names' definitions, " << used.size()
            << " names' references (" << compared << " lines)" << std::endl;
}

// The processes of the session Session (its leader's pid) that have not ended.
std::vector<std::string> LiveInSession(pid_t session) {
  std::vector<std::string> live;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    if (!std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0]))) continue;
    const std::string stat = ReadWhole(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0, group = 0, sid = 0;
    fields >> state >> parent >> group >> sid;
    if (sid == session && state != "Z" && state != "X")
      live.push_back(stat.substr(0, close + 1) + " " + state);
  }
  return live;
}

// The pid of a tolvarn-gtags whose parent is Parent, or 0.
pid_t FilterOf(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    if (!std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0]))) continue;
    const std::string stat = ReadWhole(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(tolvarn-gtags)") == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::atol(stat.c_str()));
  }
  return 0;
}

// The write calls a process has made, or -1 where the system does not count them.
long WritesOf(pid_t pid) {
  std::istringstream io(ReadWhole("/proc/" + std::to_string(pid) + "/io"));
  for (std::string field; io >> field;) {
    long value = 0;
    if (!(io >> value)) break;
    if (field == "syscw:") return value;
  }
  return -1;
}

// gtags killed while tolvarn-gtags learns the tree or answers it: tolvarn-gtags, left with its
// input closed and no reader of its output, ends by itself, at once, whether it was reading,
// answering or writing.
TEST_F(GtagsTest, TheParserEndsWhenGlobalIsKilled) {
  Sandbox box;
  Index index;
  index.Tree = box.Path("tree");
  index.Conf = box.Path("gtags.conf");
  WriteWhole(index.Conf, Configuration());
  // Sources enough that gtags runs a few seconds.
  for (int f = 0; f < 10000; ++f) {
    std::string text;
    for (int r = 0; r < 40; ++r)
      text += "FUNCTION F" + std::to_string(f) + "_" + std::to_string(r) + "( a, b )\r\n   RETURN F" +
              std::to_string((f + 1) % 10000) + "_" + std::to_string(r) + "( a + b, Helper( a ) )\r\n";
    WriteWhole(index.Tree + "/d" + std::to_string(f % 100) + "/f" + std::to_string(f) + ".prg", text);
  }
  // The kills come as the parser starts (it learns the tree's spellings first), once it has
  // answered a tenth of the sources and half of them: each answer is a write. Where the system
  // counts no writes, at the same parts of a whole run's time.
  index.Label = "tolvarn";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Gtags(index).Status, 0);
  const long whole = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
  for (const long part : {0L, 10L, 50L}) {
    SCOPED_TRACE("killed at " + std::to_string(part) + " % of the sources, of a run of " +
                 std::to_string(whole) + " ms");
    fs::remove(index.Tree + "/GTAGS");
    fs::remove(index.Tree + "/GRTAGS");
    fs::remove(index.Tree + "/GPATH");
    const pid_t gtags = ::fork();
    ASSERT_GE(gtags, 0);
    if (gtags == 0) {
      ::setsid();
      if (::chdir(index.Tree.c_str()) != 0) ::_exit(126);
      ::setenv("GTAGSCONF", index.Conf.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("gtags", "gtags", "--gtagslabel=tolvarn", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_t filter = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((filter = FilterOf(gtags)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (filter != 0 && part > 0) {
      const auto started = std::chrono::steady_clock::now();
      const auto late = started + std::chrono::seconds(60);
      for (long writes = WritesOf(filter); std::chrono::steady_clock::now() < late;
           writes = WritesOf(filter)) {
        if (writes >= 10000 * part / 100) break;
        if (writes < 0 && std::chrono::steady_clock::now() - started >=
                              std::chrono::milliseconds(whole * part / 100))
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ::kill(gtags, SIGKILL);
    int status = 0;
    ::waitpid(gtags, &status, 0);
    ASSERT_NE(filter, 0) << "gtags started no tolvarn-gtags";
    ASSERT_TRUE(WIFSIGNALED(status)) << "gtags ended before it was killed; status " << status;
    std::vector<std::string> live;
    // It ends within milliseconds; the bound leaves room for a build that counts coverage,
    // which writes its counters as it ends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(live = LiveInSession(gtags)).empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string shown;
    for (const std::string& process : live) shown += "\n  " + process;
    EXPECT_TRUE(live.empty()) << "still running 20 s after gtags was killed:" << shown;
    for (const std::string& process : live) ::kill(std::atoi(process.c_str()), SIGKILL);
  }
}

// The Windows build's tolvarn-gtags.exe under wine, started as Global starts it: its answers
// for the same paths are the Linux build's.
TEST(GtagsWineTest, TheProtocolUnderWine) {
  if (!ToolIsWindows() || ToolLauncher().empty())
    GTEST_SKIP() << "for the Windows build under wine (TOLVARN_E2E_BINARY, TOLVARN_E2E_LAUNCHER)";
  const std::string exe = (fs::path(ToolBinary()).parent_path() / "gtags/tolvarn-gtags.exe").string();
  ASSERT_TRUE(fs::exists(exe)) << exe;
  Sandbox box;
  const std::string tree = box.Path("tree");
  MakeHarbourTree(tree);
  WriteWhole(tree + "/with space.prg", "FUNCTION Spaced()\r\n   RETURN Helper()\r\n");
  WriteWhole(tree + "/binary.prg", std::string("FUNCTION Hidden()\r\n\0\x01", 21));
  // Global's plug-in begins with an empty line, and names the sources from the tree's top.
  WriteWhole(box.Path("paths"),
             "\n./src/main.prg\n./src/util.prg\n./include/inkey.ch\n./src/rtl/trim.c\n"
             "./src/shapes.pas\n./src/app.pas\n./with space.prg\n./binary.prg\n./missing.prg\n"
             "./src/main.prg\n");
  // The options Global's plug-in gives, the terminator's line end in it.
  const std::string options =
      " --langmap=C:.c.C.cpp,Clipper:.prg.PRG.ch.CH '--_xformat=%R %-16N %4n %-16F %C' "
      "--extras=+r --fields=+r -xu --filter " + Quoted(Terminator) + " < " + Quoted(box.Path("paths"));
  const Shell linux = RunShell("cd " + Quoted(tree) + " && timeout 60 " + Quoted(GtagsFilter) + options);
  ASSERT_EQ(linux.Status, 0) << linux.Out;
  ASSERT_NE(linux.Out.find("D Helper 1 ./src/util.prg PROCEDURE Helper( x )\n"), std::string::npos)
      << linux.Out;
  const std::string setarch = Have("setarch") ? "setarch -R " : "";
  const Shell wine = RunShell("cd " + Quoted(tree) + " && timeout 120 " + setarch +
                              Quoted(ToolLauncher()) + " " + Quoted(exe) + options +
                              " 2>" + Quoted(box.Path("wine.err")));
  EXPECT_EQ(wine.Status, 0) << ReadWhole(box.Path("wine.err"));
  EXPECT_EQ(wine.Out, linux.Out) << ReadWhole(box.Path("wine.err"));
}

}  // namespace
