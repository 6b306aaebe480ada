// The tags file's rules, line by line: what is a tag, of which kind, with which name and
// fields, in a Clipper or Harbour (.prg) source and in any other; and what is none.
#include "scanner/tag_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string Line;
  bool Prg;
  char Kind;  // 0: no tag
  std::string Name = "";
  bool FileScope = false;
  std::string Class = "";
};

TEST(TagRulesTest, Lines) {
  const Case cases[] = {
      // The keywords, in any letter case; constructors and destructors are procedures.
      {"FUNCTION Main(cArg)", false, 'f', "Main"},
      {"func Trim2; ", true, 'f', "Trim2"},
      {"Procedure Init", true, 'p', "Init"},
      {"proc Draw", false, 'p', "Draw"},
      {"constructor TFoo.Create(AOwner: TComponent);", false, 'p', "TFoo.Create"},
      {"DESTRUCTOR Done; virtual;", false, 'p', "Done"},
      {"     FuNcTiOn  Spaced", false, 'f', "Spaced"},
      {"\tSTATIC\tFUNCTION\tTabbed()\t", true, 'f', "Tabbed", true},
      {"METHOD Go()\tCLASS\tT", true, 'm', "Go", false, "T"},
      // The qualifiers: STATIC, INIT and EXIT before the four routine keywords; Pascal's
      // class methods.
      {"STATIC FUNCTION Tidy()", true, 'f', "Tidy", true},
      {"static proc Helper", true, 'p', "Helper", true},
      {"INIT PROCEDURE Setup", true, 'p', "Setup"},
      {"exit procedure Done", true, 'p', "Done"},
      {"class function TFoo.Count: Integer;", false, 'f', "TFoo.Count"},
      {"class procedure TFoo.Reset;", false, 'p', "TFoo.Reset"},
      {"CLASS CONSTRUCTOR TFoo.Create;", false, 'p', "TFoo.Create"},
      {"class destructor TFoo.Destroy;", false, 'p', "TFoo.Destroy"},
      {"STATIC CONSTRUCTOR X", true, 0},  // only the four of the report follow a qualifier
      {"class func TFoo.Bar", false, 0},
      {"static var x", true, 0},
      // Methods and classes, in a .prg source only.
      {"METHOD New( oUrl ) CLASS TIPClientPOP", true, 'm', "New", false, "TIPClientPOP"},
      {"method Open()", true, 'm', "Open"},
      {"METHOD Close() class", true, 'm', "Close"},           // CLASS without a name after it
      {"METHOD Go() INLINE ::x := 1 CLASS Y", true, 'm', "Go", false, "Y"},
      {"METHOD New( oUrl ) CLASS TIPClientPOP", false, 0},    // a comment in Pascal
      {"CLASS TIPClient INHERIT TBase", true, 'c', "TIPClient"},
      {"create class HBObject", true, 'c', "HBObject"},
      {"CREATE CLASS", true, 0},
      {"CLASS TIPClient", false, 0},
      {"CLASS VAR nCount", true, 0},
      {"class Data x", true, 0},
      {"CLASS METHOD New", true, 0},
      {"CLASS MESSAGE Go", true, 0},
      {"CLASS ACCESS x", true, 0},
      {"CLASS ASSIGN x", true, 0},
      {"CLASS PROPERTY x", true, 0},
      {"CLASS THREADVAR x", true, 0},
      {"CLASS CLASSDATA x", true, 0},
      {"CLASS CLASSVAR x", true, 0},
      {"CLASS CONST x", true, 0},
      {"CLASS TYPE x", true, 0},
      {"CLASS Variable", true, 'c', "Variable"},  // a name that begins like one is a class
      // Where a name ends; the & of Pascal's escaped name is no part of it.
      {"procedure Foo;", false, 'p', "Foo"},
      {"function Count: Integer;", false, 'f', "Count"},
      {"function Max(A, B: Integer): Integer;", false, 'f', "Max"},
      {"function TList<T>.Add(const Item: T): Integer;", false, 'f', "TList"},
      {"procedure Foo{comment}", false, 'p', "Foo"},
      {"FUNCTION Foo// comment", true, 'f', "Foo"},
      {"FUNCTION Foo&& comment", true, 'f', "Foo"},
      {"procedure &set(const x: Integer);", false, 'p', "set"},
      {"function _Private9.Deep_Name", false, 'f', "_Private9.Deep_Name"},
      // No name where one must stand: no tag.
      {"Proc : TProcedure;", false, 0},
      {"func := ''", true, 0},
      {"function keys, and then", false, 0},
      {"{$IFNDEF FPC}", false, 0},
      {"function", false, 0},
      {"FUNCTION(x)", true, 0},
      {"function 9lives", false, 0},
      {"procedure & set", false, 0},
      {"procedure &&set", false, 0},
      {"functions Foo", false, 0},
      {"  * function in a comment", true, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Line << '"' << (c.Prg ? " in a .prg" : ""));
    TagFound tag;
    const bool found = FindTag(c.Line, c.Prg, tag);
    ASSERT_EQ(found, c.Kind != 0);
    if (!found) continue;
    // The quick pass over quiet lines, made from the same keywords, lets every tag's line
    // through to the rules.
    EXPECT_TRUE(MayDeclare(CutTo<133>(c.Line), c.Prg ? PrgTagLeads : TagLeads));
    EXPECT_EQ(tag.Kind, c.Kind);
    EXPECT_EQ(tag.Name, c.Name);
    EXPECT_EQ(tag.FileScope, c.FileScope);
    EXPECT_EQ(tag.Class, c.Class);
  }
}

TEST(TagRulesTest, PrgNames) {
  EXPECT_TRUE(IsPrgName("main.prg"));
  EXPECT_TRUE(IsPrgName("./src/UTIL.PRG"));
  EXPECT_TRUE(IsPrgName("x.Prg"));
  EXPECT_FALSE(IsPrgName("shapes.pas"));
  EXPECT_FALSE(IsPrgName("prg"));
  EXPECT_FALSE(IsPrgName("a.prgx"));
  EXPECT_FALSE(IsPrgName(""));
}

// The declaration made of a line: a name that fits is held in it, a longer one and a class
// are far text in the parsed line; tabs count as spaces.
TEST(TagRulesTest, DeclarationsOfLines) {
  ParsedLine parsed;
  Declaration decl;
  parsed.Line = CutTo<133>("STATIC\tFUNCTION\tTidy()");
  ASSERT_TRUE(ParseTagLine(parsed, true, 7, decl));
  EXPECT_FALSE(IsFar(decl));
  EXPECT_EQ(NameOf(decl), "Tidy");
  EXPECT_EQ(decl.Kind, 'f');
  EXPECT_EQ(decl.Flags, FileScope);
  EXPECT_EQ(LineOf(decl), 7u);

  const std::string longName = "TGroupLicenseUsersListItem.Create";
  parsed.Line = CutTo<133>("constructor " + longName + ";");
  ASSERT_TRUE(ParseTagLine(parsed, false, 2312, decl));
  EXPECT_TRUE(IsFar(decl));
  EXPECT_EQ(NameOf(decl), longName);
  EXPECT_EQ(ClassOf(decl), "");
  EXPECT_EQ(LineOf(decl), 2312u);

  parsed.Line = CutTo<133>("METHOD New( oUrl ) CLASS TIPClientPOP");
  ASSERT_TRUE(ParseTagLine(parsed, true, 1, decl));
  EXPECT_TRUE(IsFar(decl));
  EXPECT_EQ(NameOf(decl), "New");
  EXPECT_EQ(ClassOf(decl), "TIPClientPOP");
  EXPECT_EQ(decl.Kind, 'm');

  parsed.Line = CutTo<133>("   if x > 1 then");
  EXPECT_FALSE(ParseTagLine(parsed, false, 3, decl));

  // With the heads an output by source wants: the line from its start through the name, and
  // its offset, go with any tag, a short name too.
  parsed.Line = CutTo<133>("\tPROCEDURE Init(x)");
  ASSERT_TRUE(ParseTagLine(parsed, true, 4, decl, true, 1234567890123));
  EXPECT_TRUE(IsFar(decl));
  EXPECT_EQ(NameOf(decl), "Init");
  EXPECT_EQ(HeadOf(decl), "\tPROCEDURE Init");
  EXPECT_EQ(FarLineStart(decl), 1234567890123u);
  parsed.Line = CutTo<133>("METHOD New( oUrl ) CLASS TIPClientPOP");
  ASSERT_TRUE(ParseTagLine(parsed, true, 1, decl, true, 9));
  EXPECT_EQ(ClassOf(decl), "TIPClientPOP");
  EXPECT_EQ(HeadOf(decl), "METHOD New");
}

// Every keyword of the table is one in any letter case, and nothing else is.
TEST(TagRulesTest, KeywordsOfTheTable) {
  for (const TagKeyword& keyword : TagKeywords) {
    std::string upper(keyword.Word);
    for (char& c : upper) c = static_cast<char>(c - 32);
    EXPECT_EQ(KeywordOf(keyword.Word), keyword.Is) << keyword.Word;
    EXPECT_EQ(KeywordOf(upper), keyword.Is) << upper;
    EXPECT_EQ(KeywordOf(upper + "S"), TagWord::Other) << upper;
    EXPECT_TRUE(MayDeclare(CutTo<133>(upper), keyword.PrgOnly ? PrgTagLeads : TagLeads));
  }
  EXPECT_EQ(KeywordOf("fun"), TagWord::Other);
  EXPECT_EQ(KeywordOf("statics"), TagWord::Other);
}

}  // namespace
