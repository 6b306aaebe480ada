// A folder named as a source where the outputs are tags files: every source under it of the
// readers' extensions, in the byte order of their paths, as if each were named in its place;
// the report takes no folders. Threads give what one worker gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/console_text.h"
#include "tests/expect_run.h"
#include "tests/run_tool.h"
#include "tests/tags_text.h"

namespace {

std::string Sep() { return ToolIsWindows() ? "\\" : "/"; }

void MakeTree(const Sandbox& box) {
  MakeDirs(box, "src/rtl");
  MakeDirs(box, ".git");
  WriteFile(box, "src/rtl/str.prg", "FUNCTION Str2()\r\n");
  WriteFile(box, "src/main.PRG", "PROCEDURE Main\r\n");
  WriteFile(box, "src/notes.txt", "FUNCTION NotASource\r\n");
  WriteFile(box, ".git/x.prg", "FUNCTION Hidden\r\n");
  WriteFile(box, "units.pas", "procedure Go;\n");
}

TEST(TreeTest, TheCurrentFolderAsTheOneSource) {
  for (const char* workers : {"1", "8"}) {
    SCOPED_TRACE(std::string("TOLVARN_WORKERS=") + workers);
    Sandbox box;
    MakeTree(box);
    RunOptions options = WithArgs({"."}).WithEnvironment("TOLVARN_TAGS=tags");
    options.WithEnvironment(std::string("TOLVARN_WORKERS=") + workers);
    const std::string s = Sep();
    ExpectRun(RunTool(box, options),
              Head() + Progress("Src" + s + "main.prg", 1) + Progress("Src" + s + "rtl" + s + "str.prg", 1) +
                  Progress("Units.pas", 1) + Totals(3, 3),
              0);
    const std::string tags = ReadFile(box, "tags");
    EXPECT_NE(tags.find(XbaseTag("Main", "src" + s + "main.PRG", 1, 'p')), std::string::npos)
        << tags;
    EXPECT_NE(tags.find(XbaseTag("Str2", "src" + s + "rtl" + s + "str.prg", 1, 'f')),
              std::string::npos);
    EXPECT_NE(tags.find(PascalTag("Go", "units.pas", 1, 'p')), std::string::npos);
    EXPECT_EQ(tags.find("Hidden"), std::string::npos);
    EXPECT_EQ(tags.find("NotASource"), std::string::npos);
  }
}

// A folder among the names of a list and of the arguments, between other sources: its sources
// in its place.
TEST(TreeTest, AFolderInAListAndAmongTheArguments) {
  Sandbox box;
  MakeTree(box);
  WriteFile(box, "LIST", "units.pas\nsrc\n");
  const std::string s = Sep();
  const std::string console = Head() + Progress("Units.pas", 1) + Progress("Src" + s + "main.prg", 1) +
                              Progress("Src" + s + "rtl" + s + "str.prg", 1);
  ExpectRun(RunTool(box, WithArgs({"@LIST"}).WithEnvironment("TOLVARN_ETAGS=emacs.TAGS")),
            console + Totals(3, 3), 0);
  ExpectRun(RunTool(box, WithArgs({"units.pas", "src", "units.pas"}).WithEnvironment("TOLVARN_TAGS=tags")),
            console + Progress("Units.pas", 1) + Totals(4, 4), 0);
  // The report reads no folder: it cannot be opened as a source.
  ExpectRun(RunTool(box, WithArgs({"units.pas", "src"})),
            Head() + Progress("Units.pas", 1) + Aborted("src"), 1);
}

// A folder under the tree that the user may not read: the run says so, as for a source it
// cannot open, and goes on.
TEST(TreeTest, AFolderThatCannotBeRead) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX permissions lock the folder here";
  if (ToolCountsCoverage() && ::geteuid() == 0)
    GTEST_SKIP() << "the other user may not write the coverage counters of root's build";
  Sandbox box;
  ::chmod(box.Dir.c_str(), 0777);
  MakeTree(box);
  MakeDir(box, "locked");
  WriteFile(box, "locked/in.prg", "FUNCTION In\r\n");
  ::chmod(box.Path("locked").c_str(), 0);
  RunOptions options = WithArgs({"."}).WithEnvironment("TOLVARN_TAGS=" + box.Path("tags"));
  if (::geteuid() == 0) options.AsUser(65534, 65534);
  const RunResult run = RunTool(box, options);
  ::chmod(box.Path("locked").c_str(), 0755);
  if (run.ExitCode == 127 || run.ExitCode == 126)
    GTEST_SKIP() << "the tool cannot be run as another user here";
  ExpectRun(run,
            Head() + "Could not open locked\r\n" + Progress("Src/main.prg", 1) +
                Progress("Src/rtl/str.prg", 1) + Progress("Units.pas", 1) + Totals(3, 3),
            1);
}

}  // namespace
