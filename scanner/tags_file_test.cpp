// Which files a tags file may replace: tags files, told from their start, and nothing else,
// however much a file's first line looks like a tag's.
#include "scanner/tags_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TagsFileTest, ReplacesOnlyWhatIsATagsFile) {
  using namespace std::string_literals;
  const struct {
    const char* What;
    std::string Start;
    bool Whole;
    bool Tags;
  } cases[] = {
      {"an empty file", "", true, true},
      {"a tags file of pseudo-tags first", "!_TAG_FILE_FORMAT\t2\t/extended format/\n", true, true},
      {"this tool's tag lines", "Init\tMAIN.PRG\t4;\"\tp\nMainMenu\tMAIN.PRG\t24;\"\tf\tfile:\n",
       true, true},
      {"ctags' search patterns, with a TAB in one",
       "Foo\ta.c\t/^int Foo(int\ta)$/;\"\tf\tline:3\nbar\tb.c\t?^bar\\?x?;\"\tv\n", true, true},
      {"the old format: no fields", "Foo\ta.c\t12\nBar\tb.c\t/^Bar/\n", true, true},
      {"CR LF line ends", "Foo\ta.c\t12\r\n", true, true},
      {"a start whose last line is cut", "Foo\ta.c\t12\nBar\tb.c\t/^Ba", false, true},
      // The files that a look at the first line alone took for tags files.
      {"a source whose first line has two TABs", "*\tOTHER.PRG\tby J. Smith\r\nFUNCTION X\r\n",
       true, false},
      {"a table of values", "name\tfile\tsize\nA\tB\tC\n", true, false},
      {"a gzip file", "\x1f\x8b\x08\0\tab\tcd\n\0\0\x03"s, false, false},
      {"a message catalogue", "\xde\x12\x04\x95\t\t\t\n\0\0\0\0"s, false, false},
      {"a font", "\0\x01\0\0\0\x0e\tOS/2\t1\n"s, false, false},
      {"a tag line after a line that is none", "Foo\ta.c\t12\nnot a tag\n", true, false},
      {"an empty line", "Foo\ta.c\t12\n\nBar\tb.c\t3\n", true, false},
      {"no line end in a start that is cut", std::string(100, 'x'), false, false},
      {"an address that is neither a number nor a pattern", "Foo\ta.c\tnext\n", true, false},
      {"an unended pattern", "Foo\ta.c\t/^Foo\n", true, false},
      {"fields without ;\"", "Foo\ta.c\t12\tf\n", true, false},
      {"an empty field", "Foo\ta.c\t12;\"\t\tf\n", true, false},
      {"no name", "\ta.c\t12\n", true, false},
      {"no file", "Foo\t\t12\n", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTagsFileStart(c.Start, c.Whole), c.Tags) << c.What;
}

}  // namespace
