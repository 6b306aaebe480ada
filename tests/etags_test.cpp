// The Emacs TAGS file (TOLVARN_ETAGS): its exact bytes for a small tree, a section per source in
// the order read; the offsets Emacs can trust; both tags files from one run; what it refuses to
// replace; and threads against one worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/tags_text.h"

namespace {

std::string Sep() { return ToolIsWindows() ? "\\" : "/"; }

RunOptions Etags(std::vector<std::string> args, const std::string& tags = "TAGS") {
  return WithArgs(std::move(args)).WithEnvironment("TOLVARN_ETAGS=" + tags);
}

// A section: a form feed, the file and the size of the lines, then the lines.
std::string Section(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return "\f\n" + file + "," + std::to_string(text.size()) + "\n" + text;
}

// A tag's line: its line's text through the name, DEL, the name, SOH, the line and the offset.
std::string Entry(const std::string& text, const std::string& name, int line,
                  const std::string& offset) {
  return text + "\x7f" + name + "\x01" + std::to_string(line) + "," + offset + "\n";
}

TEST(EtagsTest, SectionsOfASmallTreeInTheOrderRead) {
  for (const char* workers : {"1", "8"}) {
    SCOPED_TRACE(std::string("TOLVARN_WORKERS=") + workers);
    Sandbox box;
    MakeDir(box, "src");
    WriteFile(box, "src/client.prg",
              "CREATE CLASS TIPClient\r\n   METHOD New( oUrl )\r\nENDCLASS\r\n"
              "METHOD New( oUrl ) CLASS TIPClient\r\n   RETURN Self\r\n"
              "\tSTATIC FUNCTION Tidy( x )\r\n");
    WriteFile(box, "empty.prg", "* no tags here\r\n");
    WriteFile(box, "Shapes.pas",
              "unit Shapes;\nconstructor TShape.Create(AOwner: TComponent);\nprocedure &set;\n");
    RunOptions options = Etags({"src" + Sep() + "client.prg", "empty.prg", "Shapes.pas"});
    options.WithEnvironment(std::string("TOLVARN_WORKERS=") + workers)
        .WithEnvironment("TOLVARN_REPORT=REPORT.FUN");
    ExpectRun(RunTool(box, options),
              Head() + Progress("Src" + Sep() + "client.prg", 6) + Progress("Empty.prg", 1) +
                  Progress("Shapes.pas", 3) + Totals(10, 7),
              0);
    EXPECT_EQ(ReadFile(box, "TAGS"),
              Section("src" + Sep() + "client.prg",
                      {Entry("CREATE CLASS TIPClient", "TIPClient", 1, "0"),
                       Entry("   METHOD New", "New", 2, "24"),
                       Entry("METHOD New", "New", 4, "57"),
                       Entry("\tSTATIC FUNCTION Tidy", "Tidy", 6, "109")}) +
                  Section("Shapes.pas", {Entry("unit Shapes", "Shapes", 1, "0"),
                                         Entry("constructor TShape.Create", "Create", 2, "13"),
                                         Entry("procedure &set", "set", 3, "60")}));
    EXPECT_EQ(ListDir(box), (std::vector<std::string>{"Shapes.pas", "TAGS", "empty.prg", "src"}));
  }
}

// An offset counts bytes, Emacs characters: they agree while every byte before the line is
// ASCII (a byte-order mark is no part of the text), and past the first that is not, the line's
// number alone tells Emacs where the line is.
TEST(EtagsTest, OffsetsWhereEveryByteBeforeIsAscii) {
  Sandbox box;
  WriteFile(box, "a.prg", "\xEF\xBB\xBF" "FUNCTION One\r\n* caf\xC3\xA9\r\nFUNCTION Two\r\n");
  ExpectRun(RunTool(box, Etags({"a.prg"})), Head() + Progress("A.prg", 3) + Totals(3, 2), 0);
  EXPECT_EQ(ReadFile(box, "TAGS"), Section("a.prg", {Entry("FUNCTION One", "One", 1, "0"),
                                                      Entry("FUNCTION Two", "Two", 3, "")}));
}

// Emacs and vim users share trees: one run writes both, from the very same tags.
TEST(EtagsTest, BothTagsFilesFromOneRun) {
  Sandbox box;
  MakeDir(box, "out");
  WriteFile(box, "a.prg", "PROCEDURE Alpha\r\nFUNCTION Beta\r\n");
  RunOptions options = Etags({"a.prg"}, "out" + Sep() + "TAGS").WithEnvironment("TOLVARN_TAGS=tags");
  ExpectRun(RunTool(box, options), Head() + Progress("A.prg", 2) + Totals(2, 2), 0);
  EXPECT_EQ(ReadFile(box, "out/TAGS"),
            Section(".." + Sep() + "a.prg", {Entry("PROCEDURE Alpha", "Alpha", 1, "0"),
                                             Entry("FUNCTION Beta", "Beta", 2, "17")}));
  const std::string tags = ReadFile(box, "tags");
  EXPECT_NE(tags.find(XbaseTag("Alpha", "a.prg", 1, 'p')), std::string::npos) << tags;
  EXPECT_NE(tags.find(XbaseTag("Beta", "a.prg", 2, 'f')), std::string::npos) << tags;
}

// Over an existing file only an empty one or a TAGS file is replaced; never a source, nor the
// console's file, nor a vi tags file. A refused file keeps every byte.
TEST(EtagsTest, WhatTheTagsFileReplaces) {
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::string Name, Before;
    std::string Refusal;  // or nothing: replaced
    bool AfterSources = false;  // refused once the sources are read
  };
  const Case cases[] = {
      {"an older TAGS file", {"a.prg"}, "TAGS", "\f\nold.prg,20\nFUNCTION Old\x7fOld\x01" "1,0\n", ""},
      {"one that includes another", {"a.prg"}, "TAGS", "\f\n/x/TAGS,include\n", ""},
      {"an empty file", {"a.prg"}, "TAGS", "", ""},
      {"a vi tags file", {"a.prg"}, "TAGS", "!_TAG_FILE_FORMAT\t2\t//\n",
       "Tags file TAGS is no tags file, not overwritten\r\n"},
      {"notes", {"a.prg"}, "TAGS", "my notes\n", "Tags file TAGS is no tags file, not overwritten\r\n"},
      // An empty source, which a TAGS file might replace by its kind, but not as a source.
      {"a source", {"a.prg", "b.prg"}, "b.prg", "",
       "Tags file b.prg is one of the sources, not overwritten\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Sandbox box;
    WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
    WriteFile(box, c.Name, c.Before);
    const RunResult run = RunTool(box, Etags(c.Args, c.Name));
    std::string progress = Progress("A.prg", 1);
    if (c.Args.size() > 1) progress += Progress("B.prg", 0);
    if (c.Refusal.empty()) {
      ExpectRun(run, Head() + progress + Totals(1, 1), 0);
      EXPECT_EQ(ReadFile(box, c.Name), Section("a.prg", {Entry("FUNCTION Alpha", "Alpha", 1, "0")}));
    } else {
      // A file of another kind is refused at once, before any source; one the run read, once
      // the run has read it.
      ExpectRun(run, Head() + (c.AfterSources ? progress : "") + c.Refusal + "Program Aborted\r\n", 1);
      EXPECT_EQ(ReadFile(box, c.Name), c.Before);
    }
  }
}

// Many sources with many tags: threads give the very bytes that one worker gives.
TEST(EtagsTest, ThreadsGiveWhatOneWorkerGives) {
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
  WriteFile(box, "LIST", list);
  RunOptions one = Etags({"@LIST"}, "one");
  one.WithEnvironment("TOLVARN_WORKERS=1");
  RunOptions eight = Etags({"@LIST"}, "eight");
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

}  // namespace
