// The parser for Global over small trees on disk: the answer for each path and its terminator,
// sources it cannot read or that are no text, the spellings of references, and an output that
// has gone.
#include "gtags/filter.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "gtags/test_tree.h"
#include "runtime/testing/test_host.h"

namespace {

std::string Answers(const Tree& tree, const std::string& input) {
  TestHost host;
  host.InputPieces.push_back(input);
  host.OutputIsDevice = false;
  host.Processors = 3;
  const char* argv[] = {"tolvarn-gtags", "--format=1", "--filter", "--filter-terminator=END\n"};
  FilterSettings settings = SettingsOf(4, argv);
  settings.Tree.CutFrom(tree.Dir);
  EXPECT_EQ(RunFilter(host, settings), 0);
  return host.Output;
}

TEST(FilterTest, AnAnswerAndItsTerminatorForEachPath) {
  Tree tree;
  tree.Write("a.pas", "unit A;\ninterface\nprocedure Go;\nimplementation\n"
                      "procedure Go;\nbegin\n  { Go in a comment }\n  Stop('Go');\nend;\nend.\n");
  tree.Write("b.prg", "FUNCTION Main()\r\n   RETURN Go()\r\n");
  tree.Write("notes.txt", "FUNCTION NotASource\n");
  tree.Write("bin.prg", std::string("FUNCTION Hidden\0\x01", 17));
  const std::string d = tree.Dir + "/";
  // An empty line is no path; a path's line may end in CR LF, the last one in nothing.
  const std::string input = "\n" + d + "a.pas\r\n" + d + "notes.txt\n" + d + "gone.prg\n" + d +
                            "bin.prg\n" + d + "b.prg";
  // References first, as they are found; then the definitions, each with its whole line, which
  // Global keeps (it reads a reference's line from the source).
  EXPECT_EQ(Answers(tree, input),
            "R Stop 8 " + d + "a.pas\n"
            "D A 1 " + d + "a.pas unit A;\n"
            "D Go 3 " + d + "a.pas procedure Go;\n"
            "D Go 5 " + d + "a.pas procedure Go;\n"
            "END\nEND\nEND\nEND\n"
            "R Go 2 " + d + "b.prg\n"
            "D Main 1 " + d + "b.prg FUNCTION Main()\n"
            "END\n");
}

// xBase and Pascal ignore letter case and Global does not: a reference goes to Global as the
// tree spells its name's declarations, the spelling most of them have, and of equal counts the
// least in byte order; a name the tree does not declare as it is written.
TEST(FilterTest, ReferencesSpelledAsTheTreeDeclaresThem) {
  Tree tree;
  tree.Write("decl.pas", "procedure Create;\nprocedure Create(x: Integer);\nprocedure create(s: string);\n"
                         "procedure foo;\nprocedure Foo;\n");
  tree.Write("use.prg", "FUNCTION Main()\r\n   CREATE( FOO(), bar, AllTrim( x ) )\r\n");
  // C tells letter case apart: its own references stay as they are written.
  tree.Write("trim.c", "HB_FUNC( ALLTRIM )\n{\n   create();\n}\n");
  const std::string d = tree.Dir + "/";
  EXPECT_EQ(Answers(tree, d + "use.prg\n" + d + "trim.c\n"),
            "R Create 2 " + d + "use.prg\n"
            "R Foo 2 " + d + "use.prg\n"
            "R bar 2 " + d + "use.prg\n"
            "R ALLTRIM 2 " + d + "use.prg\n"
            "R x 2 " + d + "use.prg\n"
            "D Main 1 " + d + "use.prg FUNCTION Main()\n"
            "END\n"
            "R HB_FUNC 1 " + d + "trim.c\n"
            "R create 3 " + d + "trim.c\n"
            "D ALLTRIM 1 " + d + "trim.c HB_FUNC( ALLTRIM )\n"
            "END\n");
}

// A file that is no text answers nothing, and its declarations do not respell references:
// Global would file them under a name it has no definition of.
TEST(FilterTest, AFileOfNoTextDeclaresNoSpelling) {
  Tree tree;
  tree.Write("util.prg", "PROCEDURE Helper\r\n");
  tree.Write("bin.prg", std::string("PROCEDURE HELPER\r\nPROCEDURE HELPER\r\n\0\x01", 38));
  tree.Write("main.prg", "FUNCTION Main()\r\n   helper()\r\n");
  const std::string d = tree.Dir + "/";
  EXPECT_EQ(Answers(tree, d + "main.prg\n" + d + "bin.prg\n"),
            "R Helper 2 " + d + "main.prg\n"
            "D Main 1 " + d + "main.prg FUNCTION Main()\n"
            "END\n"
            "END\n");
}

// A definition's line as long as a file's block or longer: its first 4,096 bytes, wherever
// the blocks end; two definitions on one line share it.
TEST(FilterTest, TheLinesOfDefinitionsAcrossBlocks) {
  Tree tree;
  const std::string padding(300000, ' ');
  const std::string longLine = "var A, B: Integer;" + padding + "{ the end }";
  tree.Write("long.pas", "const X = 1;\n" + longLine + "\nprocedure Last;\n");
  const std::string d = tree.Dir + "/";
  EXPECT_EQ(Answers(tree, d + "long.pas\n"),
            "R Integer 2 " + d + "long.pas\n"
            "D X 1 " + d + "long.pas const X = 1;\n"
            "D A 2 " + d + "long.pas " + longLine.substr(0, 4096) + "\n"
            "D B 2 " + d + "long.pas " + longLine.substr(0, 4096) + "\n"
            "D Last 3 " + d + "long.pas procedure Last;\n"
            "END\n");
}

// Answers made ahead on other threads are the one thread's, byte for byte, in whatever order
// Global asks: its walk's, the folder as the system lists it (as gtags does, its paths after
// "./"), that with sources passed by and one asked twice, backwards, and in two spellings of
// the paths.
TEST(FilterTest, AnswersMadeAheadAreTheOneThreadsAnswers) {
  Tree tree;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    names.push_back("s" + n + (i % 3 == 0 ? ".pas" : ".prg"));
    tree.Write(names.back(), i % 3 == 0 ? "unit U" + n + ";\ninterface\nprocedure Go" + n +
                                              ";\nimplementation\nprocedure Go" + n +
                                              ";\nbegin\n  Shared(" + n + ");\nend;\nend.\n"
                                        : "FUNCTION F" + n + "()\r\n   RETURN go" + n + "() + shared()\r\n");
  }
  tree.Write("shared.prg", "PROCEDURE Shared\r\n");
  names.clear();
  DIR* dir = ::opendir(tree.Dir.c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] == 's') names.push_back(entry->d_name);
  ::closedir(dir);
  ASSERT_EQ(names.size(), 41u);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(tree.Dir.c_str()), 0);
  auto run = [](const std::string& input, unsigned processors) {
    TestHost host;
    host.InputPieces.push_back(input);
    host.OutputIsDevice = false;
    host.Processors = processors;
    const char* argv[] = {"tolvarn-gtags", "--filter-terminator=END\n"};
    EXPECT_EQ(RunFilter(host, SettingsOf(2, argv)), 0);
    return host.Output;
  };
  std::vector<std::string> orders(4);
  for (size_t i = 0; i < names.size(); ++i) {
    orders[0] += "./" + names[i] + "\n";
    if (i % 4 != 1) orders[1] += "./" + names[i] + "\n";
    if (i == 20) orders[1] += "./" + names[5] + "\n";
    orders[2] += "./" + names[names.size() - 1 - i] + "\n";
    orders[3] += (i < 20 ? "./" : "") + names[i] + "\n";
  }
  for (const std::string& input : orders) {
    SCOPED_TRACE(input.substr(0, 40));
    const std::string alone = run(input, 1);
    EXPECT_NE(alone.find("R Shared"), std::string::npos);
    EXPECT_EQ(run(input, 4), alone);
  }
  ASSERT_EQ(::chdir(here), 0);
}

// Global has gone: the answers cannot be written, and the parser ends with status 1.
TEST(FilterTest, AnOutputThatCannotBeWrittenEndsTheRun) {
  Tree tree;
  tree.Write("a.prg", "FUNCTION A\r\n");
  TestHost host;
  host.InputPieces.push_back(tree.Dir + "/a.prg\n" + tree.Dir + "/a.prg\n");
  host.OutputIsDevice = false;
  host.Inject.Kind = CallKind::Write;
  host.Inject.Nth = 1;
  host.Inject.Failure = 32;
  FilterSettings settings;
  settings.Tree.CutFrom(tree.Dir);
  EXPECT_EQ(RunFilter(host, settings), 1);
  EXPECT_EQ(host.Output, "");
}

// Global killed while the parser learns the tree's spellings, before any answer: the parser
// reads no further source and ends with status 1.
TEST(FilterTest, GlobalGoneWhileTheTreeIsLearned) {
  Tree tree;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    tree.Write("s" + n + ".prg", "FUNCTION F()\r\n");
  }
  TestHost host;
  host.InputPieces.push_back(tree.Dir + "/s1.prg\n");
  host.OutputIsDevice = false;
  host.OutputReaderGone = true;
  host.Processors = 4;
  FilterSettings settings;
  settings.Tree.CutFrom(tree.Dir);
  EXPECT_EQ(RunFilter(host, settings), 1);
  EXPECT_EQ(host.Output, "");
  EXPECT_LT(host.Counts[static_cast<size_t>(CallKind::OpenRead)], 16u);
}

}  // namespace
