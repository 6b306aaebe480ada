// The tags file (TOLVARN_TAGS): its exact bytes for a small tree of Clipper, Harbour and Pascal
// sources, its order, the names of the sources relative to its folder, the sources it goes on
// past, the files it refuses to replace, and threads against one worker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/tags_text.h"

namespace {

// A separator of the tool's own host: names the tool writes use it.
std::string Sep() { return ToolIsWindows() ? "\\" : "/"; }

RunOptions Tags(std::vector<std::string> args, const std::string& tags = "tags") {
  return WithArgs(std::move(args)).WithEnvironment("TOLVARN_TAGS=" + tags);
}

const std::string Harbour =
    "#include \"hbclass.ch\"\r\n"
    "CREATE CLASS TIPClient INHERIT TBase\r\n"
    "   VAR nPort\r\n"
    "   CLASS VAR nCount\r\n"
    "   METHOD New( oUrl )\r\n"
    "ENDCLASS\r\n"
    "METHOD New( oUrl ) CLASS TIPClient\r\n"
    "   RETURN Self\r\n"
    "STATIC FUNCTION Tidy( x )\r\n"
    "INIT PROCEDURE Setup\r\n"
    "\tFUNCTION\tTabbed()\r\n"
    "func := ''\r\n";

const std::string Pascal =
    "unit Shapes;\n"
    "type TShape = class\n"
    "  constructor Create(AOwner: TComponent);\n"
    "  class function Count: Integer;\n"
    "end;\n"
    "constructor TShape.Create(AOwner: TComponent);\n"
    "destructor TShape.Destroy;\n"
    "procedure &set(const x: Integer);\n"
    "function TGroupLicenseUsersListItem.GetName: string;\n"
    "  Proc : TProcedure;\n"
    "METHOD New( oUrl ) CLASS TIPClient\n";

// The tags of Harbour and Pascal above, as the file lists them: by name, letters folded. A
// method's name is its own, its class in "class:"; the members of a class are tagged too.
std::vector<std::string> TagLines(const std::string& prg, const std::string& pas) {
  const std::string client = "\tclass:TIPClient", shape = "\tclass:TShape";
  return {
      PascalTag("Count", pas, 4, 'f', shape),
      PascalTag("Create", pas, 3, 'p', shape),
      PascalTag("Create", pas, 6, 'p', shape),
      PascalTag("Destroy", pas, 7, 'p', shape),
      PascalTag("GetName", pas, 9, 'f', "\tclass:TGroupLicenseUsersListItem"),
      XbaseTag("nCount", prg, 4, 'v', client),
      XbaseTag("New", prg, 5, 'm', client),
      XbaseTag("New", prg, 7, 'm', client),
      XbaseTag("nPort", prg, 3, 'v', client),
      PascalTag("set", pas, 8, 'p'),
      XbaseTag("Setup", prg, 10, 'p'),
      PascalTag("Shapes", pas, 1, 'u'),
      XbaseTag("Tabbed", prg, 11, 'f'),
      XbaseTag("Tidy", prg, 9, 'f', "\tfile:"),
      XbaseTag("TIPClient", prg, 2, 'c'),
      PascalTag("TShape", pas, 2, 'c'),
  };
}

std::string Joined(const std::vector<std::string>& lines) {
  // The Windows build writes its names in UTF-8, and says so first.
  std::string text = ToolIsWindows() ? "!_TAG_FILE_ENCODING\tutf-8\t//\n" : "";
  text += TagsPseudoTags;
  for (const std::string& line : lines) text += line;
  return text;
}

// The console and tags file of a small tree, on one thread and with threads: byte for byte the
// same, and TOLVARN_REPORT has no say in a run that writes tags.
TEST(TagsTest, TagsFileOfASmallTree) {
  for (const char* workers : {"1", "8"}) {
    SCOPED_TRACE(std::string("TOLVARN_WORKERS=") + workers);
    Sandbox box;
    MakeDir(box, "src");
    WriteFile(box, "src/client.prg", Harbour);
    WriteFile(box, "Shapes.pas", Pascal);
    RunOptions options = Tags({"src" + Sep() + "client.prg", "Shapes.pas"});
    options.WithEnvironment(std::string("TOLVARN_WORKERS=") + workers)
        .WithEnvironment("TOLVARN_REPORT=REPORT.FUN");
    ExpectRun(RunTool(box, options),
              Head() + Progress("Src" + Sep() + "client.prg", 12) + Progress("Shapes.pas", 11) +
                  Totals(23, 16),
              0);
    EXPECT_EQ(ReadFile(box, "tags"), Joined(TagLines("src" + Sep() + "client.prg", "Shapes.pas")));
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"Shapes.pas", "src", "tags"}));
  }
}

// The C an xBase source holds between BEGINDUMP and ENDDUMP is read by the C reader, and its
// functions are C's, as they would be in a .c file.
TEST(TagsTest, TheCOfAnXbaseSourceIsTaggedAsC) {
  Sandbox box;
  WriteFile(box, "dump.prg",
            DosText({"FUNCTION Main()", "   RETURN C_Twice( 2 )", "#pragma BEGINDUMP",
                     "#include \"hbapi.h\"", "HB_FUNC( C_TWICE )", "{", "   hb_retni( 2 * hb_parni( 1 ) );",
                     "}", "#pragma ENDDUMP"}));
  ExpectRun(RunTool(box, Tags({"dump.prg"})), Head() + Progress("Dump.prg", 9) + Totals(9, 2), 0);
  EXPECT_EQ(ReadFile(box, "tags"),
            Joined({TagLine("C_TWICE", "dump.prg", 5, 'f', "C"), XbaseTag("Main", "dump.prg", 1, 'f')}));
}

// The order vim's binary search on a case-folded file assumes, as `LC_ALL=C sort -f` makes it:
// ASCII letters folded to capitals, then byte by byte, so "." and digits before letters and
// "_" after them; equal names in the order found. A source of no reader's extension is read by
// the rules of a single line, where a name is whole up to the line's 133rd character.
TEST(TagsTest, OrderOfTheNames) {
  Sandbox box;
  // "function " and 124 characters of the name fill the line's 133.
  const std::string longest(124, 'q');
  WriteFile(box, "A.SRC",
            "function _under;\nfunction Zeta;\nfunction alpha;\nfunction Alpha;\nfunction a1;\n"
            "function a.b;\nfunction B;\nfunction b;\nfunction ALPHA;\nfunction " +
                std::string(200, 'q') + " past the line's end\n");
  ExpectRun(RunTool(box, Tags({"A.SRC"})), Head() + Progress("A.src", 10) + Totals(10, 10), 0);
  const std::vector<std::string> names = {"a.b", "a1", "alpha",   "Alpha", "ALPHA",
                                          "B",   "b",  longest, "Zeta",  "_under"};
  const int lines[] = {6, 5, 3, 4, 9, 7, 8, 10, 2, 1};
  std::vector<std::string> expected;
  for (size_t i = 0; i < names.size(); ++i)
    expected.push_back(TagLine(names[i], "A.SRC", lines[i], 'f', ""));
  EXPECT_EQ(ReadFile(box, "tags"), Joined(expected));
}

// A relative name is written relative to the tags file's folder, where vim takes it from; an
// absolute name as it was given.
TEST(TagsTest, NamesRelativeToTheTagsFile) {
  Sandbox box;
  MakeDirs(box, "app/src");
  MakeDir(box, "out");
  WriteFile(box, "app/src/a.prg", "FUNCTION Alpha\r\n");
  WriteFile(box, "b.prg", "FUNCTION Beta\r\n");
  const std::string s = Sep();
  std::string absolute = box.Path("b.prg");
  if (ToolIsWindows()) {
    absolute = "Z:" + absolute;
    std::replace(absolute.begin(), absolute.end(), '/', '\\');
  }
  struct Case {
    const char* What;
    std::string Tags;
    std::string Alpha;  // how the tags file names app/src/a.prg
  };
  const Case cases[] = {
      {"here", "tags", "app" + s + "src" + s + "a.prg"},
      {"in another folder", "out" + s + "tags", ".." + s + "app" + s + "src" + s + "a.prg"},
      {"beside the source", "app" + s + "src" + s + "tags", "a.prg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const RunResult run = RunTool(box, Tags({"app" + s + "src" + s + "a.prg", absolute}, c.Tags));
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    std::string tags = c.Tags;
    std::replace(tags.begin(), tags.end(), '\\', '/');
    EXPECT_EQ(ReadFile(box, tags), Joined({XbaseTag("Alpha", c.Alpha, 1, 'f'),
                                           XbaseTag("Beta", absolute, 1, 'f')}));
  }
}

// A run that writes tags goes on past a source it cannot open: an editor's lock file (a
// dangling symbolic link that `find` lists), a name that is not there, a name the tags file
// could not hold; each is told on the console in its turn, the tags of the rest are written,
// and the run ends with status 1. A folder is no such source: its sources are read in its place.
TEST(TagsTest, SourcesItCannotOpenAreSkipped) {
  Sandbox box;
  WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
  WriteFile(box, "z.prg", "FUNCTION Zulu\r\n");
  MakeDir(box, "folder.prg");
  WriteFile(box, "folder.prg/in.prg", "FUNCTION Inner\r\n");
  std::vector<std::string> list = {"a.prg", ".#lock.prg", "folder.prg", "gone.prg"};
  std::string console = Head() + Progress("A.prg", 1) + "Could not open .#lock.prg\r\n" +
                        Progress("Folder.prg" + Sep() + "in.prg", 1) + "Could not open gone.prg\r\n";
  ASSERT_EQ(::symlink("nowhere.prg", box.Path(".#lock.prg").c_str()), 0);
  if (!ToolIsWindows()) {  // no Windows name holds a TAB
    WriteFile(box, "tab\there.prg", "FUNCTION Tabbed\r\n");
    list.push_back("tab\there.prg");
    console += "Could not open tab\there.prg\r\n";
  }
  list.push_back("z.prg");
  std::string listText;
  for (const std::string& name : list) listText += name + "\n";
  WriteFile(box, "LIST", listText);
  for (const char* workers : {"1", "8"}) {
    SCOPED_TRACE(std::string("TOLVARN_WORKERS=") + workers);
    RunOptions options = Tags({"@LIST"});
    options.WithEnvironment(std::string("TOLVARN_WORKERS=") + workers);
    const RunResult run = RunTool(box, options);
    ExpectRun(run, console + Progress("Z.prg", 1) + Totals(3, 3), 1);
    EXPECT_EQ(ReadFile(box, "tags"),
              Joined({XbaseTag("Alpha", "a.prg", 1, 'f'),
                      XbaseTag("Inner", "folder.prg" + Sep() + "in.prg", 1, 'f'),
                      XbaseTag("Zulu", "z.prg", 1, 'f')}));
  }
}

// A file the user's rights keep from the tool, in a tree of readable ones.
TEST(TagsTest, AnUnreadableSourceIsSkipped) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX permissions make the file unreadable here";
  if (ToolCountsCoverage() && ::geteuid() == 0)
    GTEST_SKIP() << "the other user may not write the coverage counters of root's build";
  Sandbox box;
  ::chmod(box.Dir.c_str(), 0777);
  WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
  WriteFile(box, "secret.prg", "FUNCTION Hidden\r\n");
  ::chmod(box.Path("secret.prg").c_str(), 0);
  RunOptions options = Tags({"secret.prg", "a.prg"});
  if (::geteuid() == 0) options.AsUser(65534, 65534);  // root reads every file
  const RunResult run = RunTool(box, options);
  if (run.ExitCode == 127 || run.ExitCode == 126)
    GTEST_SKIP() << "the tool cannot be run as another user here";
  ExpectRun(run, Head() + "Could not open secret.prg\r\n" + Progress("A.prg", 1) + Totals(1, 1), 1);
  EXPECT_EQ(ReadFile(box, "tags"), Joined({XbaseTag("Alpha", "a.prg", 1, 'f')}));
}

// The tags file is never written over a file the run read, nor over the console's file, nor,
// as ctags refuses too, over a file that is no tags file; an older tags file, or an empty one,
// is replaced. A refused file keeps every byte.
TEST(TagsTest, WhatTheTagsFileReplaces) {
  const std::string old = std::string(TagsPseudoTags) + XbaseTag("Old", "a.prg", 1, 'f');
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Tags;
    std::string Before;   // the file's bytes before the run, or nothing: none
    std::string Refusal;  // after the progress lines, or nothing: the run replaces it
  };
  const Case cases[] = {
      {"a source", {"a.prg", "b.prg"}, "b.prg", "FUNCTION Beta\r\n",
       "Tags file b.prg is one of the sources, not overwritten\r\n"},
      {"the list", {"@L.LST"}, "L.LST", "a.prg\n",
       "Tags file L.LST is one of the sources, not overwritten\r\n"},
      {"no tags file", {"a.prg"}, "notes.txt", "my notes\nmore\n",
       "Tags file notes.txt is no tags file, not overwritten\r\n"},
      {"a line that is no tag", {"a.prg"}, "t", "a\tb\n",
       "Tags file t is no tags file, not overwritten\r\n"},
      // Files whose first line looks like a tag's, two TABs in it, and that are none.
      {"a source whose first line holds two TABs", {"a.prg"}, "x.prg",
       "*\tOTHER.PRG\tby J. Smith\r\nFUNCTION X\r\n",
       "Tags file x.prg is no tags file, not overwritten\r\n"},
      {"a table of values", {"a.prg"}, "t.tsv", "name\tfile\tsize\nA\tB\tC\n",
       "Tags file t.tsv is no tags file, not overwritten\r\n"},
      {"a gzip file", {"a.prg"}, "t.gz", std::string("\x1f\x8b\x08\0\tab\tcd\n\0\0\x03", 13),
       "Tags file t.gz is no tags file, not overwritten\r\n"},
      {"a message catalogue", {"a.prg"}, "t.mo", std::string("\xde\x12\x04\x95\t\t\t\n\0\0\0", 11),
       "Tags file t.mo is no tags file, not overwritten\r\n"},
      {"a font", {"a.prg"}, "t.ttf", std::string("\0\x01\0\0\0\x0e\tOS/2\t1\n", 14),
       "Tags file t.ttf is no tags file, not overwritten\r\n"},
      {"an older tags file", {"a.prg"}, "tags", old, ""},
      {"a tags file of ctags' own", {"a.prg"}, "tags", "Foo\ta.pas\t/^procedure Foo;$/;\"\tp\n", ""},
      {"a tags file of the old format", {"a.prg"}, "tags", "Foo\ta.pas\t12\nBar\tb.c\t/^Bar/\n", ""},
      {"an empty file", {"a.prg"}, "tags", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
    WriteFile(box, c.Tags, c.Before);
    const RunResult run = RunTool(box, Tags(c.Args, c.Tags));
    std::string progress = Progress("A.prg", 1);
    if (c.Args.size() > 1) progress += Progress("B.prg", 1);
    if (c.Refusal.empty()) {
      ExpectRun(run, Head() + progress + Totals(1, 1), 0);
      EXPECT_EQ(ReadFile(box, c.Tags), Joined({XbaseTag("Alpha", "a.prg", 1, 'f')}));
    } else {
      ExpectRun(run, Head() + progress + c.Refusal + "Program Aborted\r\n", 1);
      EXPECT_EQ(ReadFile(box, c.Tags), c.Before);
    }
  }
}

TEST(TagsTest, NotOverTheConsolesFile) {
  Sandbox box;
  WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
  WriteFile(box, "tags", std::string(TagsPseudoTags));
  const RunResult run = RunTool(box, Tags({"a.prg"}).OutputToFile("tags"));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(MaskCapacity(ReadFile(box, "tags")),
            Head() + Progress("A.prg", 1) +
                "Tags file tags is the console output, not overwritten\r\nProgram Aborted\r\n");
}

// Many sources with many tags, long names among them, and one large source that the readers
// read in parts: threads give the very bytes that one worker gives.
TEST(TagsTest, ThreadsGiveWhatOneWorkerGives) {
  Sandbox box;
  std::string list;
  for (int f = 0; f < 40; ++f) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string((i * 7919 + f * 31) % 1000);
      text += i % 3 == 0   ? "constructor TVeryLongClassNameNumber" + n + ".Create;\n"
              : i % 3 == 1 ? "  x := " + n + ";\n"
                           : "STATIC FUNCTION F" + n + "()\n";
    }
    std::string name = std::to_string(f);
    name += f % 2 ? ".prg" : ".pas";
    WriteFile(box, name, text);
    list += name + "\n";
  }
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i)
    big += "METHOD M" + std::to_string(i % 5000) + "() CLASS TBigClassWithALongName\r\n  RETURN\r\n";
  WriteFile(box, "BIG.PRG", big);
  WriteFile(box, "LIST", list);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"@LIST"}, std::vector<std::string>{"BIG.PRG"}}) {
    SCOPED_TRACE(args[0]);
    RunOptions one = Tags(args, "one");
    one.WithEnvironment("TOLVARN_WORKERS=1");
    RunOptions eight = Tags(args, "eight");
    eight.WithEnvironment("TOLVARN_WORKERS=8");
    const RunResult alone = RunTool(box, one);
    const RunResult threads = RunTool(box, eight);
    EXPECT_EQ(alone.ExitCode, 0);
    EXPECT_EQ(threads.ExitCode, 0);
    EXPECT_EQ(MaskCapacity(threads.Out), MaskCapacity(alone.Out));
    const std::string tags = ReadFile(box, "one");
    EXPECT_GT(tags.size(), 100000u);
    EXPECT_EQ(ReadFile(box, "eight"), tags);
  }
}

}  // namespace
