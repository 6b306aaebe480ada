// Which files a TAGS file may replace: an empty one, or one that begins as a TAGS file does.
#include "scanner/etags_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EtagsFileTest, ReplacesOnlyWhatIsATagsFile) {
  const struct {
    const char* What;
    // A literal here is split after \x7f and \x01, since a hex escape would otherwise take in the
    // A or 1 that follows.
    std::string Start;
    // Decides only when no line end follows the head: a cut head passes if more of the file
    // follows, and fails if that is all of it.
    bool Whole;
    bool Tags;
  } cases[] = {
      {"an empty file", "", true, true},
      {"a section's head", "\f\nsrc/a.prg,120\nFUNCTION A\x7f" "A\x01" "1,0\n", true, true},
      {"a name holding commas", "\f\na,b.prg,7\n", true, true},
      {"one that includes another", "\f\n../TAGS,include\n", true, true},
      {"a start cut in its first head", "\f\nsrc/a.p", false, true},
      {"a vi tags file", "!_TAG_FILE_FORMAT\t2\t//\n", true, false},
      {"notes", "my notes\n", true, false},
      {"a form feed and no head", "\f\n\n", true, false},
      {"a head without a size", "\f\na.prg,\n", true, false},
      {"a size that is no number", "\f\na.prg,12x\n", true, false},
      {"a whole file of one cut head", "\f\na.prg", true, false},
  };
  // EXPECT lets the later rows run after a mismatch, and What tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(IsEtagsFileStart(c.Start, c.Whole), c.Tags) << c.What;
}

}  // namespace
