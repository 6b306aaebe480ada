// Tests of the declaration recognizer: which lines declare what, and what becomes of the line.
#include "scanner/recognizer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace {

// ParseLine reads nothing but Line and sets Keyword and Name on every path, so Line is all that
// has to be filled beforehand; FarText is left unset.
ParsedLine Parse(std::string_view line) {
  ParsedLine parsed;
  parsed.Line = CutTo<133>(line);
  ParseLine(parsed);
  return parsed;
}

TEST(RecognizerTest, Lines) {
  struct Case {
    std::string line;
    std::string keyword;
    const char* declName;  // nullptr for a line that declares nothing: its name is not taken
    char kind;             // 0 for a line that declares nothing
  };
  // Only a space or tab ends the keyword, so "FUNCTION(x)" is one word and declares nothing, while
  // the name scan skips any run of its delimiters: in "procedure :Odd" it passes the space and the
  // colon and takes Odd. The literal after \x8E is split because the F of FUNC would otherwise be
  // read as one more hex digit.
  const Case cases[] = {
      {"FUNCTION Main(cArg)", "function", "Main", 'F'},
      {"\tPROCEDURE Init", "procedure", "Init", 'P'},
      {"procedure Foo;", "procedure", "Foo", 'P'},
      {"Func  Bar ( x )", "func", "Bar", 'F'},
      {"function Max(A, B: Integer): Integer;", "function", "Max", 'F'},
      {"function Count: Integer;", "function", "Count", 'F'},
      {"function GetCount:Integer;", "function", "GetCount", 'F'},
      {"procedure :Odd", "procedure", "Odd", 'P'},
      {"PROC", "proc", "", 'P'},
      {"STATIC FUNCTION Tidy()", "static", nullptr, 0},
      {"* function list follows", "*", nullptr, 0},
      {"FUNCTION(x)", "function(x)", nullptr, 0},
      {"FuNcTiOn Foo", "function", "Foo", 'F'},
      {"functions Foo", "functions", nullptr, 0},
      {"procedures Bar", "procedures", nullptr, 0},
      {"  proc   Spaced  (a)", "proc", "Spaced", 'P'},
      {"function\tAfterTab", "function", "AfterTab", 'F'},  // a tab ends the keyword too
      {"procedure   ", "procedure", "", 'P'},
      {"proc ;(", "proc", "", 'P'},
      {"function;Foo", "function;foo", nullptr, 0},
      {"FUNCTION ABCDEFGHIJKLMNOPQRSTUVWXYZ(x)", "function", "ABCDEFGHIJKLMNOPQRST", 'F'},
      {"PROCEDUREPROCEDUREPROCEDURE x", "procedureprocedurepr", nullptr, 0},  // cut to 20
      {"\x8E" "FUNC x", "\x84" "func", nullptr, 0},
      {"", "", nullptr, 0},
      {std::string(115, ' ') + "FUNCTION ABCDEFGHI", "function", "ABCDEFGHI", 'F'},  // 133 long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    const ParsedLine parsed = Parse(c.line);
    EXPECT_EQ(parsed.Keyword.View(), c.keyword);
    EXPECT_EQ(IsDeclaration(parsed), c.kind != 0);
    // KindLetter looks at the first letter alone and would answer 'F' for "functions" too, so its
    // result counts only for a declaration.
    if (c.kind != 0) {
      EXPECT_EQ(KindLetter(parsed), c.kind);
    }
    // An empty string is not nullptr here: "PROC" declares something without a name, and that
    // empty Name is checked.
    if (c.declName != nullptr) {
      EXPECT_EQ(parsed.Name.View(), c.declName);
    }
  }
}

TEST(RecognizerTest, TabsBecomeSingleSpacesInLine) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // The last two rows fill Line to its capacity of 133, so the tab at index 132 must be replaced
  // too.
  const Case cases[] = {
      {"\tPROCEDURE Init", " PROCEDURE Init"},
      {"\t\tx :=\t1\t", "  x := 1 "},
      {"no tabs here", "no tabs here"},
      {"", ""},
      {std::string(133, '\t'), std::string(133, ' ')},
      {std::string(132, 'x') + "\t", std::string(132, 'x') + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    EXPECT_EQ(Parse(c.line).Line.View(), c.expected);
  }
}

// The property runs one way: "functions" may pass the quick look and merely costs a parse, but a
// false for a real declaration would lose it.
TEST(RecognizerTest, MayDeclareNeverPassesOverADeclaration) {
  // Lines built from the pieces that matter to the first word: blanks, keyword letters in both
  // cases, and the characters that do or do not end a word.
  const std::string pieces[] = {" ", "\t", "f", "F", "p", "P", "unction", "UNC", "roc",
                                "EDURE", "x", "(", ";", "*", "\x8E"};
  // A fixed seed, with plain remainders instead of a library distribution, gives the same lines on
  // every run.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) line += pieces[random() % std::size(pieces)];
    ParsedLine parsed;
    parsed.Line = CutTo<133>(line);
    // Asked before ParseLine, which overwrites the tabs, so that the line is seen as read.
    bool may = MayDeclare(parsed.Line);
    ParseLine(parsed);
    if (IsDeclaration(parsed)) {
      EXPECT_TRUE(may) << "\"" << line << "\"";
    }
  }
  // Without these lines a MayDeclare that always returned true would pass the test.
  for (const char* line : {"", "   ", "\t\t", "x function Foo", "* proc Bar", "STATIC FUNC A"}) {
    ParsedLine parsed;
    parsed.Line = CutTo<133>(line);
    EXPECT_FALSE(MayDeclare(parsed.Line)) << "\"" << line << "\"";
  }
}

}  // namespace
