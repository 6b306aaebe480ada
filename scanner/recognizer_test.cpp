// Tests of the declaration recognizer: which lines declare what, and what becomes of the line.
#include "scanner/recognizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ParsedLine Parse(std::string_view line) {
  ParsedLine parsed;
  parsed.Line = line;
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
  const Case cases[] = {
      {"FUNCTION Main(cArg)", "function", "Main", 'F'},
      {"\tPROCEDURE Init", "procedure", "Init", 'P'},
      {"procedure Foo;", "procedure", "Foo", 'P'},
      {"Func  Bar ( x )", "func", "Bar", 'F'},
      {"function Max(A, B: Integer): Integer;", "function", "Max", 'F'},
      {"function Count: Integer;", "function", "Count:", 'F'},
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
    if (c.kind != 0) {
      EXPECT_EQ(KindLetter(parsed), c.kind);
    }
    if (c.declName != nullptr) {
      EXPECT_EQ(parsed.DeclName.View(), c.declName);
    }
  }
}

TEST(RecognizerTest, TabsBecomeSingleSpacesInLine) {
  struct Case {
    std::string line;
    std::string expected;
  };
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

}  // namespace
