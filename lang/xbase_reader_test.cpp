// The xBase reader: the tags of Clipper and Harbour sources, with their kinds, classes, file
// scope and lines; the references; comments, strings, continued lines and dump sections
// followed across lines; and the same for any blocks the source comes in.
#include "lang/xbase_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/c_found_log.h"

namespace {

using Lines = std::vector<std::string>;

struct Case {
  std::string Source;
  Lines Expected;
};

// Tags only, then tags and references: the tags are the same, and so is every block size.
void ExpectTags(const Case& c) {
  SCOPED_TRACE(testing::Message() << "source:\n" << c.Source);
  const FoundLog whole = ReadXbaseText(c.Source, c.Source.size() + 1, false);
  EXPECT_EQ(whole.Lines, c.Expected);
  Lines tagsAmongAll;
  for (const std::string& line : ReadXbaseText(c.Source, c.Source.size() + 1, true).Lines)
    if (line[0] != 'R') tagsAmongAll.push_back(line);
  EXPECT_EQ(tagsAmongAll, c.Expected) << "with references wanted";
  for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}})
    EXPECT_EQ(ReadXbaseText(c.Source, block, false).Lines, c.Expected) << "blocks of " << block;
}

TEST(XbaseReaderTest, Routines) {
  const Case cases[] = {
      {"FUNCTION Main( cArg )\n", {"f Main 1"}},
      {"  Procedure Init\r\n", {"p Init 1"}},
      {"func Trim2; \n  RETURN x\n", {"f Trim2 1"}},
      {"STATIC FUNCTION Tidy( a )\n", {"f Tidy 1 file:"}},
      {"stat func Tidy\nSTATI PROCE Helper\n", {"f Tidy 1 file:", "p Helper 2 file:"}},
      {"INIT PROCEDURE Setup\nEXIT FUNCTION Done\n", {"p Setup 1", "f Done 2"}},
      {"PROCEDURE Go() CLASS TFoo\n", {"m Go 1 class:TFoo"}},
      {"STATIC PROCEDURE Go CLASS TFoo\n", {"m Go 1 class:TFoo"}},
      {"FUNCTION Go() AS CLASS TFoo\n", {"f Go 1"}},
      {"FUNCTION Last", {"f Last 1"}},  // no line end at the source's end
      // No name: no tag.
      {"PROC\nFUNCTION\nFUNCTION ( x )\n", {}},
      {"function := 1\nFunc[ 1 ] := 2\nproc->x := 3\nPROCEDURE += 1\n", {}},
      // A cut keyword is no longer than its whole, nor a word that merely begins like one.
      {"Functional Foo\nFUNCTIONS Foo\nProcs Foo\nProcess Foo\nStatus Func Foo\nfun Foo\n", {}},
      {"STATIC x := 1\nSTATIC Functional\n", {}},
  };
  for (const Case& c : cases) ExpectTags(c);
}

TEST(XbaseReaderTest, Classes) {
  const Case cases[] = {
      {"CLASS TFoo\nENDCLASS\n", {"c TFoo 1"}},
      {"CREATE CLASS TFoo INHERIT TBase, TOther\n", {"c TFoo 1"}},
      {"create class TFoo from TBase static\n", {"c TFoo 1 file:"}},
      {"CREATE CLASS ListBox FUNCTION HBListBox\n", {"c ListBox 1", "f HBListBox 1"}},
      {"CREATE CLASS X INHERIT Y STATIC FUNCTION MakeX\n", {"c X 1 file:", "f MakeX 1 file:"}},
      {"CLASS X ;\n   INHERIT Y ;\n   STATIC\n", {"c X 1 file:"}},
      // Harbour's class words are whole; CREATE cut short is the standard command.
      {"CLAS TFoo\nCREA CLASS TFoo\nCREATE TFoo FROM Struct\n", {}},
      {"CLASS VAR x\nCLASS METHOD y\nclass := 1\nClass( x )\n", {}},
  };
  for (const Case& c : cases) ExpectTags(c);
}

// A class's statement with more references than the reader holds back: the tag is the same
// whether or not references are wanted.
TEST(XbaseReaderTest, ALongStatementKeepsItsTag) {
  std::string source = "CLASS T INHERIT ";
  for (int i = 0; i < 80; ++i) source += std::string(120, static_cast<char>('a' + i % 26)) + ", ";
  source += "Last STATIC FUNCTION MakeT\n";
  ExpectTags({source, {"c T 1 file:", "f MakeT 1 file:"}});
}

TEST(XbaseReaderTest, MethodsOfAClassBody) {
  ExpectTags({"CREATE CLASS T\n"
              "   METHOD New( a ) CONSTRUCTOR\n"
              "   METHOD Go INLINE ::x := Len( ::a ), .T.\n"
              "   METHOD a, b( x, y ), c\n"
              "   METHOD FUNCTION Fn\n"
              "   METHOD Op() OPERATOR \"+\"\n"
              "   ACCESS Size INLINE 1\n"
              "   ASSIGN Size( n ) INLINE ::nSize := n\n"
              "   MESSAGE Say METHOD SayIt\n"
              "   CLASSMETHOD Make\n"
              "   CLASS METHOD Make2\n"
              "   SYNC METHOD Notify\n"
              "   SYNC CLASS METHOD Notify2\n"
              "   CONSTRUCTOR Init2\n"
              "   DESTRUCTOR Done\n"
              "   ERROR HANDLER OnError( x )\n"
              "   ON ERROR Err2\n"
              "   ON ERROR FUNCTION ErrFunc\n"
              "   DELEGATE Fwd TO oObj\n"
              "   OPERATOR \"-\" ARG x INLINE ::Sub( x )\n"
              "ENDCLASS\n",
              {"c T 1", "m New 2 class:T", "m Go 3 class:T", "m a 4 class:T", "m b 4 class:T",
               "m c 4 class:T", "m Fn 5 class:T", "m Op 6 class:T", "m Size 7 class:T",
               "m Size 8 class:T", "m Say 9 class:T", "m Make 10 class:T", "m Make2 11 class:T",
               "m Notify 12 class:T", "m Notify2 13 class:T", "m Init2 14 class:T",
               "m Done 15 class:T", "m OnError 16 class:T", "m Err2 17 class:T",
               "m Fwd 19 class:T"}});
}

TEST(XbaseReaderTest, MethodsAsTheirCallersTypeThem) {
  const Case cases[] = {
      {"METHOD New( oUrl ) CLASS TIPClientPOP\n", {"m New 1 class:TIPClientPOP"}},
      {"METHOD PROCEDURE Get() CLASS HBRecord\n", {"m Get 1 class:HBRecord"}},
      {"METHOD FUNCTION Put( x ) class HBRecord\n", {"m Put 1 class:HBRecord"}},
      {"METHOD WvgMLE:handleEvent( nEvent )\n", {"m handleEvent 1 class:WvgMLE"}},
      {"METHOD PROCEDURE WvgMLE:destroy()\n", {"m destroy 1 class:WvgMLE"}},
      {"METHOD New( a, ;\n    b ) ;\n    CLASS TFoo\n", {"m New 1 class:TFoo"}},
      {"METHOD Go() INLINE Foo():Class\n", {"m Go 1"}},  // a message, no class
      {"METHOD Go() AS CLASS TBar\n", {"m Go 1"}},      // a type, no class
      {"ACCESS nSeconds CLASS HBProfile\nASSIGN Alone\n", {"m nSeconds 1 class:HBProfile"}},
      {"DESTRUCTOR Done CLASS T\n", {"m Done 1 class:T"}},
      // After its ENDCLASS a method without a CLASS clause is the class's, as Harbour takes
      // it; one before any class has none.
      {"METHOD First()\nCLASS T\nENDCLASS\nMETHOD Later()\nMETHOD Other() CLASS U\n",
       {"m First 1", "c T 2", "m Later 4 class:T", "m Other 5 class:U"}},
      {"CLASS A\nENDCLASS\nCLASS B\nEND CLASS\nMETHOD Go()\n",
       {"c A 1", "c B 3", "m Go 5 class:B"}},
      {"CLAS T\nMETH Go\n", {}},  // whole words only
  };
  for (const Case& c : cases) ExpectTags(c);
}

TEST(XbaseReaderTest, MembersOfAClassBody) {
  ExpectTags({"CLASS T\n"
              "   VAR a, b, c\n"
              "   VAR x INIT 0 AS NUMERIC READONLY\n"
              "   DATA d AS ARRAY INIT { 1, 2 }\n"
              "   CLASSDATA e, f\n"
              "   CLASSVAR g SHARED\n"
              "   CLASS VAR h INIT hb_inetInit()\n"
              "   EXPORT i, j\n"
              "   PROTECT k INIT -1\n"
              "   HIDDEN:\n"
              "   HIDDEN l\n"
              "   VAR m, ;\n"
              "       n\n"
              "   VAR o IN TSuper\n"
              "ENDCLASS\n"
              "VAR p\n",
              {"c T 1", "v a 2 class:T", "v b 2 class:T", "v c 2 class:T", "v x 3 class:T",
               "v d 4 class:T", "v e 5 class:T", "v f 5 class:T", "v g 6 class:T",
               "v h 7 class:T", "v i 8 class:T", "v j 8 class:T", "v k 9 class:T",
               "v l 11 class:T", "v m 12 class:T", "v n 13 class:T", "v o 14 class:T"}});
  // ENDC is ENDCASE cut short, which ends no class.
  ExpectTags({"CLASS T\nENDC\nVAR x\nEND\nVAR y\nEND CLASS\nVAR z\n",
              {"c T 1", "v x 3 class:T", "v y 5 class:T"}});
}

TEST(XbaseReaderTest, Directives) {
  const Case cases[] = {
      {"#define FOO 1\n# define BAR( a, b ) ( a + b )\n#defi SHORT\n",
       {"d FOO 1", "d BAR 2", "d SHORT 3"}},
      {"#xcommand SET X <x> => Y\n#xtranslate Foo( <x> ) => Bar\n#command ZAP2 => x\n"
       "#translate T1 => x\n#ycommand Y1 =>\n#ytranslate Y2 =>\n",
       {"d SET 1", "d Foo 2", "d ZAP2 3", "d T1 4", "d Y1 5", "d Y2 6"}},
      {"#command @ <r>, <c> SAY <x> => x\n#xtranslate :Super( <x> ) => y\n#include \"a.ch\"\n"
       "#undef FOO\n#ifdef FOO\n#pragma -w3\n",
       {}},
      // A directive takes its whole line, continued lines and ';'s and all.
      {"#xcommand X => ;\n   #undef Y ; #define Y 1 ;;\n   VAR z\nFUNCTION After\n",
       {"d X 1", "f After 4"}},
      {"x := 1 ; #define Z 2\n", {"d Z 1"}},
      {"x := 1 ;\n#define NotOne 2\n", {}},  // a continued line, no directive
      // In a directive '[' marks an optional part, no string.
      {"#xcommand A [<x>] => B\n#define C 1\n", {"d A 1", "d C 2"}},
  };
  for (const Case& c : cases) ExpectTags(c);
}

TEST(XbaseReaderTest, CommentsAndStrings) {
  const Case cases[] = {
      {"/* FUNCTION A\n   FUNCTION B */ FUNCTION C\n", {"f C 2"}},
      // The comment joins its lines: FUNCTION D stands inside x's statement.
      {"x := 1 /* a\n*/ FUNCTION D\nFUNCTION E\n", {"f E 3"}},
      {"// FUNCTION A\n&& FUNCTION B\n* FUNCTION C\n   * FUNCTION D\nNOTE FUNCTION E\n"
       "note: FUNCTION F\nx := 1 && FUNCTION G\nx := 1 // FUNCTION H\n",
       {}},
      // A '*' that begins a continued line multiplies.
      {"x := a ;\n   * b\nFUNCTION H\n", {"f H 3"}},
      {"x := \"FUNCTION A\"\nx := 'FUNCTION B'\nx := [FUNCTION C]\nx := e\"\\\" ; FUNCTION D\"\n", {}},
      // A string ends at its line's end at the latest.
      {"x := \"abc\nFUNCTION D\nx := [abc\nFUNCTION E\n", {"f D 2", "f E 4"}},
      // A '[' after a name, a number, a string or a closing bracket indexes.
      {"x := a[ 1 ] ; FUNCTION E\nx := a[ 1 ][ 2 ] ; FUNCTION F\nx := ( a )[ 1 ] ; FUNCTION G\n"
       "x := { 1 }[ 1 ] ; FUNCTION H\nx := \"ab\"[ 1 ] ; FUNCTION I\nx := 5[ 1 ] ; FUNCTION J\n",
       {"f E 1", "f F 2", "f G 3", "f H 4", "f I 5", "f J 6"}},
      {"x := [a ; FUNCTION F]\nx := ( [a ; FUNCTION G] )\nQOut( [FUNCTION H] )\n", {}},
      {"FUNCTION /* the name: */ Spaced\n", {"f Spaced 1"}},
      {"FUNCTION ;\n   Continued\n", {"f Continued 2"}},
      {"x := 1 ; FUNCTION AfterSemi\n", {"f AfterSemi 1"}},
      {"x := 1 ; /* comment\n*/ FUNCTION NotNew\nFUNCTION New\n", {"f New 3"}},
  };
  for (const Case& c : cases) ExpectTags(c);
}

TEST(XbaseReaderTest, TextStreamsAndDumpSections) {
  const Case cases[] = {
      {"TEXT\nFUNCTION InText\nENDTEXT\nFUNCTION After\n", {"f After 4"}},
      {"TEXT TO VAR x\nFUNCTION InText\n  endtext // done\nFUNCTION After\n", {"f After 4"}},
      {"#pragma __cstream | RETURN %s\nFUNCTION InText\n#pragma __endtext\nFUNCTION After\n",
       {"f After 4"}},
      {"text := 1\nFUNCTION NoStream\n", {"f NoStream 2"}},
      {std::string("TEXT\0\nFUNCTION NoStream\n", 23), {"f NoStream 2"}},  // a NUL is no end
      // The C of a dump section, on the source's lines.
      {"#pragma BEGINDUMP\n#include \"hbapi.h\"\n/* HB_FUNC( NOTME ) */\nHB_FUNC( C_FUNC )\n"
       "{\n   hb_retc( \"HB_FUNC( NORME )\" );\n}\nHB_FUNC_STATIC( C_STATIC ) {}\n"
       "#pragma ENDDUMP\nFUNCTION After\n",
       {"f C_FUNC 4", "f C_STATIC 8 file:", "f After 10"}},
      {"#pragma begindump\nHB_FUNC( A )\n  #  pragma   enddump   // done\nFUNCTION B\n",
       {"f A 2", "f B 4"}},
      // A line that only begins like the section's end is C.
      {"#pragma BEGINDUMP\n#pragma enddumpx\nHB_FUNC( A )\n#pragma enddump x\n"
       "HB_FUNC( B )\n#pragma ENDDUMP\nFUNCTION C\n",
       {"f A 3", "f B 5", "f C 7"}},
      // No dump: the pragma's word must follow the '#'.
      {"#&pragma BEGINDUMP\nHB_FUNC( X )\nFUNCTION Y\n", {"f Y 3"}},
      // Harbour ends the section at such a line even inside a C comment.
      {"#pragma BEGINDUMP\n/*\n#pragma ENDDUMP\nFUNCTION D\n", {"f D 4"}},
      {"#pragma BEGINDUMP\nHB_FUNC( E )", {"f E 2"}},
      // A line ended by a CR alone, then a '#' line ended by an LF.
      {"#pragma BEGINDUMP\nint a;\r#\nHB_FUNC( F )\n#pragma ENDDUMP\nFUNCTION G\n",
       {"f F 4", "f G 6"}},
  };
  for (const Case& c : cases) ExpectTags(c);
}

TEST(XbaseReaderTest, References) {
  struct RefCase {
    std::string Source;
    Lines Expected;  // tags and references, in the source's order
  } cases[] = {
      {"FUNCTION Main( cArg )\n   LOCAL n := Len( cArg )\n   RETURN n\n",
       {"f Main 1", "R cArg 1", "R n 2", "R Len 2", "R cArg 2", "R n 3"}},
      // Messages and DO: references whatever they spell.
      {"o:End() ; ::Init := o:New:Close\nDO Report WITH x\nDO WHILE .T.\nENDDO\n",
       {"R o 1", "R End 1", "R Init 1", "R o 1", "R New 1", "R Close 1", "R Report 2",
        "R x 2"}},
      // Keywords: statements, logical literals and operators, NIL, clause words.
      {"IF x .AND. .NOT. y .OR. z == .F. .and. NIL\nELSEIF IIF( a, b, c )\nENDIF\n",
       {"R x 1", "R y 1", "R z 1", "R a 2", "R b 2", "R c 2"}},
      {"FOR i := 1 TO n STEP 2\nNEXT\nFOR EACH e IN a DESCEND\nNEXT\n",
       {"R i 1", "R n 1", "R e 3", "R a 3"}},
      {"BEGIN SEQUENCE WITH {| e | Break( e ) }\nRECOVER USING oErr\nEND SEQUENCE\n",
       {"R e 1", "R Break 1", "R e 1", "R oErr 2"}},
      {"LOCAL x AS NUMERIC, o AS CLASS TFoo\nFIELD->Name := MEMVAR->Other\n",
       {"R x 1", "R o 1", "R TFoo 1", "R Name 2", "R Other 2"}},
      // A command's words are keywords, but not when called as functions, nor outside it.
      {"USE ( cFile ) ALIAS Cust NEW SHARED\nSET DATE TO Date()\nSet( _SET_EXACT, .T. )\n"
       "nTo := Alias + New\n",
       {"R cFile 1", "R Cust 1", "R Date 2", "R Set 3", "R _SET_EXACT 3", "R nTo 4",
        "R Alias 4", "R New 4"}},
      // A word that would begin a statement is a name when assigned, indexed or sent to.
      {"Count += 1\nTotal -= x\nSkip -1\nList[ 1 ] := Local\nIF ::lOk\n",
       {"R Count 1", "R Total 2", "R x 2", "R List 4", "R Local 4", "R lOk 5"}},
      {"x := &cMacro + &cName.Suffix\n", {"R x 1", "R cMacro 1", "R cName 1", "R Suffix 1"}},
      // The class's name in METHOD's forms is a reference; the method is the tag.
      {"METHOD New( a ) CLASS TFoo\nMETHOD TBar:Go()\n",
       {"m New 1 class:TFoo", "R a 1", "R TFoo 1", "R TBar 2", "m Go 2 class:TBar"}},
      {"CLASS T FROM TBase\n   VAR a INIT Foo()\nENDCLASS\n",
       {"c T 1", "R TBase 1", "v a 2 class:T", "R Foo 2"}},
      // Nothing of a directive, a comment or a string.
      {"#define X( a ) Foo( a )\n/* y */ z := \"w\" // v\n", {"d X 1", "R z 2"}},
  };
  for (const RefCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "source:\n" << c.Source);
    EXPECT_EQ(ReadXbaseText(c.Source, c.Source.size(), true).Lines, c.Expected);
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}})
      EXPECT_EQ(ReadXbaseText(c.Source, block, true).Lines, c.Expected) << "blocks of " << block;
  }
}

TEST(XbaseReaderTest, HeadsAndLineStarts) {
  const std::string source = "* a comment\r\nCLASS T\r\n   METHOD Go() INLINE 1\r\nENDCLASS\r\n";
  for (size_t block : {size_t{1}, size_t{4}, source.size()}) {
    FoundLog log;
    static XbaseReader reader;
    ReaderSink sink = LogSink(log, false);
    sink.Tag = [](void* context, const Found& found) {
      LogFound(context, found);
      static_cast<FoundLog*>(context)->Lines.back() += " @" + std::to_string(found.LineStart) +
                                                       " [" + std::string(found.Head) + "]";
    };
    StartXbase(reader, sink);
    for (size_t at = 0; at < source.size(); at += block)
      ReadXbase(reader, source.data() + at, std::min(block, source.size() - at));
    EndXbase(reader);
    EXPECT_EQ(log.Lines, (Lines{"c T 2 @13 [CLASS T]", "m Go 3 class:T @22 [   METHOD Go]"}))
        << "blocks of " << block;
    EXPECT_EQ(LinesOf(reader.Track), 4u);
  }
}

TEST(XbaseReaderTest, LinesCountedAsTheLineReaderCountsThem) {
  const struct {
    std::string Source;
    uint64_t Lines;
  } cases[] = {
      {"", 0}, {"x", 1}, {"x\r\n", 1}, {"x\ry\n", 2}, {"x\n\rFUNCTION y", 3},
      {"/* a\r\nb */\r\n", 2}, {"#pragma begindump\r\nint x;\r\r\n", 3},
  };
  for (const auto& c : cases)
    for (size_t block : {size_t{1}, size_t{2}, c.Source.size() + 1}) {
      uint64_t lines = 0;
      ReadXbaseText(c.Source, block, true, &lines);
      EXPECT_EQ(lines, c.Lines) << '"' << c.Source << "\" in blocks of " << block;
    }
}

TEST(XbaseReaderTest, ANameLongerThanTheBoundIsNone) {
  const std::string longName(MaxName + 1, 'n');
  const std::string fits(MaxName, 'f');
  const std::string source = "FUNCTION " + longName + "\nFUNCTION " + fits + "\nx := " +
                             longName + " + y\n";
  for (size_t block : {size_t{7}, size_t{300}, source.size()}) {
    const FoundLog log = ReadXbaseText(source, block, true);
    EXPECT_EQ(log.Lines, (Lines{"f " + fits + " 2", "R x 3", "R y 3"})) << "blocks of " << block;
  }
}

// Every block size gives what the whole source gives, tags and references, on a source with
// some of everything.
TEST(XbaseReaderTest, AnyBlocksGiveWhatTheWholeGives) {
  const std::string source =
      "#include \"hbclass.ch\"\r\n#define MAX( a, b ) iif( a > b, a, b )\r\n"
      "CREATE CLASS TFoo INHERIT TBar STATIC\r\n   VAR a, b INIT [x;y]\r\n"
      "   METHOD New( x ) CONSTRUCTOR\r\nENDCLASS\r\n/* METHOD Hidden */\r\n"
      "METHOD New( x, ; // note\r\n   y ) CLASS TFoo\r\n   ::a := x[ 1 ] + e\"\\\"\" + 'q'\r\n"
      "   RETURN Self\n\rTEXT\nFUNCTION t\nENDTEXT\n#pragma BEGINDUMP\r\nHB_FUNC( X ) { }\r\n"
      "#pragma ENDDUMP\r\nSTAT PROC Last( a ) ; x := a->b + &c.d * 2";
  const FoundLog whole = ReadXbaseText(source, source.size(), true);
  EXPECT_GT(whole.Lines.size(), 20u);
  for (size_t block = 1; block < 40; ++block)
    EXPECT_EQ(ReadXbaseText(source, block, true).Lines, whole.Lines) << "blocks of " << block;
}

}  // namespace
