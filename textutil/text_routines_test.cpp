// Tests of the text routines, one table of cases per routine, weighted towards the limits at
// 0 and 255 where an off-by-one shows.
#include "textutil/text_routines.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Texts are joined by appending: GCC 12 at -O3 warns falsely (-Wrestrict) when a literal or a
// string is put in front of a temporary string with operator+.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined.append(part);
  return joined;
}

std::string Show(std::string_view text) {
  return Cat({"\"", text, "\" (", std::to_string(text.size()), " chars)"});
}

const std::string kTen = "0123456789";
const std::string k24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
const std::string k255 = Repeat('x', 255);

TEST(PadTest, RightAndLeft) {
  struct Case {
    std::string text;
    unsigned char fill;
    uint8_t width;
    std::string right;
    std::string left;
  };
  const Case cases[] = {
      {"abc", ' ', 5, "abc  ", "  abc"},
      {k24, ' ', 12, k24, k24},  // padding never shortens
      {"abcde", ' ', 5, "abcde", "abcde"},
      {"abc", ' ', 0, "abc", "abc"},
      {"", ' ', 0, "", ""},
      {"", ' ', 4, "    ", "    "},
      {"7", '0', 3, "700", "007"},
      {"ab", 0xDB, 4, "ab\xDB\xDB", "\xDB\xDB" "ab"},  // a fill code above 127
      {kTen, ' ', 255, Cat({kTen, Repeat(' ', 245)}), Cat({Repeat(' ', 245), kTen})},
      {Repeat('x', 254), '-', 255, Cat({Repeat('x', 254), "-"}), Cat({"-", Repeat('x', 254)})},
      {k255, ' ', 255, k255, k255},
      {Repeat('x', 300), ' ', 10, k255, k255},  // an argument is at most 255 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({Show(c.text), " fill ", std::to_string(c.fill), " width ",
                      std::to_string(c.width)}));
    EXPECT_EQ(PadRight(c.text, c.fill, c.width).View(), c.right);
    EXPECT_EQ(PadLeft(c.text, c.fill, c.width).View(), c.left);
    if (c.fill == ' ') {
      EXPECT_EQ(PadRight(c.text, c.width).View(), c.right);
      EXPECT_EQ(PadLeft(c.text, c.width).View(), c.left);
    }
  }
}

TEST(NthWordTest, Table) {
  struct Case {
    uint8_t word;
    std::string text;
    std::string delimiters;
    std::string expected;
  };
  const Case cases[] = {
      {0, "function Foo", " ", ""},
      {0, "", " ", ""},
      {1, "  function Foo(a, b)", " (;", "function"},
      {2, "  function Foo(a, b)", " (;", "Foo"},
      {1, "  function Foo(a, b)", " ", "function"},
      {2, "function Foo;", " (;", "Foo"},
      {1, "function Foo;", " ", "function"},
      {2, "function Count: Integer;", " (;", "Count:"},
      {3, "one two", " ", ""},
      {1, "   ", " ", ""},
      {2, "   ", " ", ""},
      {255, "   ", " ", ""},
      {1, "", " ", ""},
      {2, "one   two  ", " ", "two"},
      {3, "one   two  ", " ", ""},
      {1, "a b;c", "", "a b;c"},
      {2, "a b;c", "", ""},
      {2, "ab\xFF" "cd", "\xFF", "cd"},  // a delimiter above 127
      {1, Cat({Repeat('w', 30), " x"}), " ", Repeat('w', 30)},
      {1, k255, " ", k255},
      {2, k255, " ", ""},
      // The 256th character is not part of the text, so the space there separates nothing.
      {1, Cat({k255, " tail"}), " ", k255},
      {2, Cat({k255, " tail"}), " ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({"word ", std::to_string(c.word), " of ", Show(c.text), " under ",
                      Show(c.delimiters)}));
    EXPECT_EQ(NthWord(c.word, c.text, MakeCharSet(c.delimiters)).View(), c.expected);
  }
}

TEST(NthWordTest, LastOfManyWords) {
  std::string text;  // "a a a ... a", 255 characters, 128 words
  for (int i = 0; i < 128; ++i) text += i == 0 ? "a" : " a";
  ASSERT_EQ(text.size(), 255u);
  const CharSet space = MakeCharSet(" ");
  EXPECT_EQ(NthWord(128, text, space).View(), "a");
  EXPECT_EQ(NthWord(129, text, space).View(), "");
  EXPECT_EQ(NthWord(255, text, space).View(), "");
}

TEST(ExpandTabsTest, Table) {
  struct Case {
    std::string text;
    uint8_t tabSize;
    std::string expected;
  };
  const Case cases[] = {
      {"\t", 8, Repeat(' ', 8)},
      {"a\t", 8, Cat({"a", Repeat(' ', 7)})},
      {"abcdefgh\t", 8, Cat({"abcdefgh", Repeat(' ', 8)})},
      {"ab\tc", 3, "ab c"},
      {"abc\td", 3, "abc   d"},  // a tab on a stop goes to the next one
      {"a\tb\t\tc", 1, "a b  c"},
      {"\tPROCEDURE Init", 1, " PROCEDURE Init"},
      {"abc", 0, ""},
      {"\t", 0, ""},
      {"", 0, ""},
      {"", 8, ""},
      {k255, 8, k255},
      {k255, 1, k255},
      {k255, 255, k255},
      {Repeat('\t', 255), 1, Repeat(' ', 255)},
      // The stop after column 248 is 256: the tab and all after it are dropped.
      {Cat({Repeat('x', 248), "\tmore"}), 8, Repeat('x', 248)},
      {Cat({Repeat('x', 247), "\tz"}), 8, Cat({Repeat('x', 247), " z"})},
      {Repeat('\t', 40), 8, Repeat(' ', 248)},
      {"\tafter", 255, Repeat(' ', 255)},
      {"a\tb", 255, Cat({"a", Repeat(' ', 254)})},
      // A stop of exactly 255 is reached, and the walk ends there.
      {Cat({Repeat('x', 200), "\tzz"}), 85, Cat({Repeat('x', 200), Repeat(' ', 55)})},
      {"a\tb\tc", 128, Cat({"a", Repeat(' ', 127), "b"})},
      // Growth stops at 255 characters also when ordinary characters reach it.
      {Cat({"\t", Repeat('x', 250)}), 8, Cat({Repeat(' ', 8), Repeat('x', 247)})},
      {Repeat('x', 300), 8, k255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({Show(c.text), " tab size ", std::to_string(c.tabSize)}));
    EXPECT_EQ(ExpandTabs(c.text, c.tabSize).View(), c.expected);
  }
}

TEST(ReplaceExtensionTest, Table) {
  struct Case {
    std::string pathName;
    std::string extension;
    std::string expected;
  };
  const Case cases[] = {
      {"MAIN.PRG", "FUN", "MAIN.FUN"},
      {"MAIN", "FUN", "MAIN.FUN"},
      {"MAIN.", "FUN", "MAIN.FUN"},
      {"A.B.PRG", "FUN", "A.B.FUN"},
      {"C:\\SRC.V2\\MAIN", "FUN", "C:\\SRC.V2\\MAIN.FUN"},
      {"C:\\SRC.V2\\MAIN.PRG", "FUN", "C:\\SRC.V2\\MAIN.FUN"},
      // The slash separates directories as the backslash does.
      {"SRC.V2/MAIN", "FUN", "SRC.V2/MAIN.FUN"},
      {"../MAIN", "FUN", "../MAIN.FUN"},
      {"src.d/MAIN", "FUN", "src.d/MAIN.FUN"},
      {"v1.0/A", "FUN", "v1.0/A.FUN"},
      {"v1.0/A.PRG", "FUN", "v1.0/A.FUN"},
      {"SUB.DIR\\MAIN.PRG", "FUN", "SUB.DIR\\MAIN.FUN"},
      {"A.B:C", "FUN", "A.FUN"},
      // A backslash or slash however far after the dot puts it in a directory part.
      {Cat({"X.", Repeat('y', 63), "\\Z"}), "FUN", Cat({"X.", Repeat('y', 63), "\\Z.FUN"})},
      {Cat({"X.", Repeat('y', 64), "\\Z"}), "FUN", Cat({"X.", Repeat('y', 64), "\\Z.FUN"})},
      {Cat({"a.", Repeat('y', 70), "/MAIN"}), "FUN", Cat({"a.", Repeat('y', 70), "/MAIN.FUN"})},
      {Cat({"X.", Repeat('y', 3000), "/Z.PRG"}), "FUN",
       Cat({"X.", Repeat('y', 3000), "/Z.FUN"})},
      {"", "FUN", ".FUN"},
      {".PRG", "FUN", ".FUN"},
      {".", "FUN", ".FUN"},
      {"MAIN.PRG", "", "MAIN."},
      {"MAIN", "", "MAIN."},
      {"main.prg", "fUn", "main.fUn"},
      {"MAIN.PRG", ".X", "MAIN..X"},
      // A name is taken whole and never cut: a report named after a cut name would be
      // another file.
      {Repeat('n', 253), "FUN", Cat({Repeat('n', 253), ".FUN"})},
      {k255, "FUN", Cat({k255, ".FUN"})},
      {Cat({Repeat('n', 250), ".PRG"}), "FUN", Cat({Repeat('n', 250), ".FUN"})},
      {Cat({Repeat('n', 200), ".", Repeat('e', 54), "\\Z"}), "FUN",
       Cat({Repeat('n', 200), ".", Repeat('e', 54), "\\Z.FUN"})},
      {Repeat('n', 4096), "FUN", Cat({Repeat('n', 4096), ".FUN"})},
      {Cat({Repeat('d', 4088), ".PRG"}), "FUN", Cat({Repeat('d', 4088), ".FUN"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({Show(c.pathName), " with ", Show(c.extension)}));
    EXPECT_EQ(ReplaceExtension(c.pathName, c.extension).View(), c.expected);
  }
}

}  // namespace
