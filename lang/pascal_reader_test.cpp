// The Pascal reader over small sources: which names are tags, of which kind, scope and line,
// and which are references, in the order of the source; the same however the source is cut
// into blocks.
#include "lang/pascal_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a reader hands on, one line a name: "k Scope.Name 3" for a tag (an enumeration's scope
// "TColor/clRed"), "Name 3" for a reference.
struct Events {
  std::vector<std::string> Tags;
  std::vector<std::string> References;
  std::vector<std::string> Full;  // everything, with line starts and heads, in order
};

std::string TagText(const Found& found) {
  std::string text(1, found.Kind);
  text += ' ';
  if (!found.Scope.empty()) {
    text += std::string(found.Scope);
    text += found.ScopeIs == ScopeKind::Enum ? '/' : '.';
  }
  text += std::string(found.Name) + ' ' + std::to_string(found.Line);
  return text;
}

void OnTag(void* context, const Found& found) {
  Events& events = *static_cast<Events*>(context);
  events.Tags.push_back(TagText(found));
  events.Full.push_back(TagText(found) + " @" + std::to_string(found.LineStart) + " [" +
                        std::string(found.Head) + "]");
}

void OnReference(void* context, const Found& found) {
  Events& events = *static_cast<Events*>(context);
  const std::string text = std::string(found.Name) + ' ' + std::to_string(found.Line);
  events.References.push_back(text);
  events.Full.push_back("ref " + text + " @" + std::to_string(found.LineStart) + " [" +
                        std::string(found.Head) + "]");
}

Events Read(const std::string& source, size_t block, bool references, uint64_t* lines = nullptr) {
  static PascalReader reader;  // large: kept off the stack
  Events events;
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Reference = references ? OnReference : nullptr;
  sink.Context = &events;
  StartPascal(reader, sink);
  for (size_t at = 0; at < source.size(); at += block)
    ReadPascal(reader, source.data() + at, std::min(block, source.size() - at));
  EndPascal(reader);
  if (lines != nullptr) *lines = LinesOf(reader.Track);
  return events;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

struct TagCase {
  std::string Source;
  std::vector<std::string> Tags;
};

void ExpectTags(const TagCase& c) {
  SCOPED_TRACE(c.Source);
  EXPECT_EQ(Joined(Read(c.Source, 1 << 20, false).Tags), Joined(c.Tags));
}

TEST(PascalReaderTest, UnitsRoutinesAndMethods) {
  const TagCase cases[] = {
      {"unit System.SysUtils;\ninterface\nimplementation\nend.", {"u System.SysUtils 1"}},
      {"program Hello(input, output);\nbegin\nend.", {"u Hello 1"}},
      {"library Lib;\nexports Foo name 'foo', Bar index 3;\nend.", {"u Lib 1"}},
      {"unit amigalib\n  deprecated 'gone';", {"u amigalib 1"}},
      {"unit A.B implementation", {"u A.B 1"}},
      {"unit A.B", {"u A.B 1"}},
      // Interface declarations, forward and external ones, and the bodies of the
      // implementation; a routine's locals give no tags, its nested routines do.
      {"unit U;\ninterface\nfunction Max(A, B: Integer): Integer;\nprocedure Go; overload;\n"
       "implementation\nprocedure Later; forward;\nfunction Ext(x: Integer): Integer; cdecl;"
       " external 'libc' name 'ext';\nfunction Max(A, B: Integer): Integer;\nvar Local: Integer;\n"
       "const LocalC = 1;\ntype TLocal = record Field: Integer; end;\n  procedure Nested;\n"
       "  var Deeper: Integer;\n  begin end;\nbegin\n  Result := A;\nend;\n"
       "procedure Go;\nbegin\nend;\nend.",
       {"u U 1", "f Max 3", "p Go 4", "p Later 6", "f Ext 7", "f Max 8", "p Nested 12",
        "p Go 18"}},
      {"constructor TFoo.Create(AOwner: TComponent);\nbegin\nend;\n"
       "destructor TFoo.Destroy;\nbegin\nend;\nclass function TFoo.Count: Integer;\nbegin\nend;\n"
       "class procedure TFoo.Reset; begin end;\nclass constructor TFoo.Init; begin end;\n"
       "class destructor TFoo.Done; begin end;",
       {"p TFoo.Create 1", "p TFoo.Destroy 4", "f TFoo.Count 7", "p TFoo.Reset 10",
        "p TFoo.Init 11", "p TFoo.Done 12"}},
      // Methods named as callers name them: the class, nested classes, generics.
      {"procedure A.B.Name;\nbegin end;\nfunction TList<T>.Add(const Item: T): Integer;\nbegin end;\n"
       "function TList<T>.Map<U>(F: TFunc): U;\nbegin end;\nprocedure TOuter.TInner.Go; begin end;",
       {"p A.B.Name 1", "f TList.Add 3", "f TList.Map 5", "p TOuter.TInner.Go 7"}},
      // A declaration's parts on several lines; a comment between them.
      {"procedure\n  NextLine(x: Integer);\nfunction { why } TFoo\n  .\n  Bar: Integer;",
       {"p NextLine 2", "f TFoo.Bar 5"}},
      // Operators, by the token after the keyword.
      {"unit U;\ninterface\noperator + (a, b: T): T;\noperator := (x: Integer): T;\n"
       "operator explicit (x: T): Integer;\noperator or (a, b: T) r: T;\n"
       "operator ** (a, b: T): T;\ntype TRec = record\n  class operator Add(a, b: TRec): TRec;\n"
       "end;\nimplementation\nclass operator TRec.Add(a, b: TRec): TRec; begin end;\n"
       "operator + (a, b: T): T; begin end;\nend.",
       {"u U 1", "o + 3", "o := 4", "o explicit 5", "o or 6", "o ** 7", "t TRec 8",
        "o TRec.Add 9", "o TRec.Add 12", "o + 13"}},
  };
  for (const TagCase& c : cases) ExpectTags(c);
}

TEST(PascalReaderTest, TypesAndTheirMembers) {
  const TagCase cases[] = {
      // Each kind of type: classes and their like are 'c', forward ones nothing, the rest 't'.
      {"type\n  TFwd = class;\n  IFwd = interface;\n  TFoo = class(TBase, IFoo) end;\n"
       "  TBare = class(Exception);\n  TRef = class of TFoo;\n  TObj = object(TParent) end;\n"
       "  IFoo = interface(IUnknown) ['{0000-00}'] end;\n  IDisp = dispinterface end;\n"
       "  TH = class helper for TFoo end;\n  TRH = record helper for Integer end;\n"
       "  TTH = type helper for string end;\n  TRec = packed record end;\n"
       "  TAlias = Integer;\n  TDistinct = type Integer;\n  PFoo = ^TFoo;\n"
       "  TSet = set of TColor;\n  TArr = array[0..9] of Byte;\n  TF = file of Byte;\n"
       "  TProc = procedure(x: Integer) of object; cdecl;\n  TFunc = function: Integer;\n"
       "  TSpec = specialize TList<Integer>;\n  TRange = 1..10;\n  TStr = string[20];\n"
       "  generic TList<T> = class(TObject) end;\n  TDict<K, V> = class end;\n"
       "  TNext = Integer;",
       {"c TFoo 4", "c TBare 5", "t TRef 6", "c TObj 7", "c IFoo 8", "c IDisp 9", "c TH 10",
        "c TRH 11", "c TTH 12", "t TRec 13", "t TAlias 14", "t TDistinct 15", "t PFoo 16",
        "t TSet 17", "t TArr 18", "t TF 19", "t TProc 20", "t TFunc 21", "t TSpec 22",
        "t TRange 23", "t TStr 24", "c TList 25", "c TDict 26", "t TNext 27"}},
      // External classes: a formal one only names the class the file declares in full.
      {"type\n  JLObject = class external 'java.lang' name 'Object';\n"
       "  NSFwd = objcclass external;\n"
       "  JLObject = class external 'java.lang' name 'Object' (JLBase)\n"
       "    procedure wait; overload;\n  end;\n"
       "  NSView = objcclass external name 'NSView' (NSObject)\n    x: Integer;\n  end;\n"
       "  TAfter = Integer;",
       {"c JLObject 4", "p JLObject.wait 5", "c NSView 7", "v NSView.x 8", "t TAfter 10"}},
      // Enumerations: their names scoped by the type; an anonymous one's unscoped.
      {"type\n  TColor = (clRed, clGreen = 5,\n    clBlue := 7);\n  TSmall = set of (sA, sB);\n"
       "var\n  State: (stIdle, stBusy);",
       {"t TColor 2", "e TColor/clRed 2", "e TColor/clGreen 2", "e TColor/clBlue 3",
        "t TSmall 4", "e sA 4", "e sB 4", "v State 6", "e stIdle 6", "e stBusy 6"}},
      // A class's members: fields, class var and var sections, methods, properties, nested
      // types and constants, across visibility sections.
      {"type\n  TFoo = class(TBase)\n  private\n    FA, FB: Integer;\n    FRec: record x: Byte; end;\n"
       "  strict protected\n    class var Count: Integer;\n  public\n    type TInner = class\n"
       "      procedure Deep; virtual; abstract;\n      const Limit = 3;\n    end;\n"
       "    const Max = 10;\n    constructor Create; override;\n"
       "    function Get(I: Integer): string; virtual;\n"
       "    property Items[I: Integer]: string read Get write Put; default;\n"
       "    property Count: Integer read FCount;\n    property Tag;\n"
       "    property Name stored False;\n  published\n    var Late: Boolean;\n  end;",
       {"c TFoo 2", "v TFoo.FA 4", "v TFoo.FB 4", "v TFoo.FRec 5", "v TFoo.FRec.x 5",
        "v TFoo.Count 7", "c TFoo.TInner 9", "p TFoo.TInner.Deep 10", "k TFoo.TInner.Limit 11",
        "k TFoo.Max 13", "p TFoo.Create 14", "f TFoo.Get 15", "r TFoo.Items 16",
        "r TFoo.Count 17", "v TFoo.Late 21"}},
      // Records with a variant part; a last field without its ';'.
      {"type\n  TVar = record\n    Common: Integer;\n    case Kind: Integer of\n"
       "      0: (x: Integer);\n      1, 2: (y: Real; z: (za, zb));\n"
       "      3: (case Inner: Byte of 0: (w: Word));\n  end;\n"
       "  TPlain = record case Integer of 0: (p: Pointer); end;\n"
       "  TLast = record a: Integer end;",
       {"t TVar 2", "v TVar.Common 3", "v TVar.Kind 4", "v TVar.x 5", "v TVar.y 6",
        "v TVar.z 6", "e za 6", "e zb 6", "v TVar.Inner 7", "v TVar.w 7", "t TPlain 9",
        "v TPlain.p 9", "t TLast 10", "v TLast.a 10"}},
      // Constants, resource strings, variables; calling conventions and a variable's
      // modifiers after its ';'.
      {"const\n  C1 = 5;\n  C2: Integer = 6;\n  Pt: TPoint = (x: 1; y: 2);\nresourcestring\n"
       "  SMsg = 'hello';\nvar\n  G1, G2: Integer;\n  GP: procedure(x: Integer); cdecl;\n"
       "  errno: cint; cvar; external;\n  Abs1: Integer absolute G1;\nthreadvar\n  TV: Integer;",
       {"k C1 2", "k C2 3", "k Pt 4", "k SMsg 6", "v G1 8", "v G2 8", "v GP 9", "v errno 10",
        "v Abs1 11", "v TV 13"}},
      // A word alone after a variable's ';' is a directive, however spelled: a macro for a
      // calling convention, a Java field's external name.
      {"var\n  glLoad: procedure(n: Integer); extdecl;\n  After: Integer;\n"
       "type\n  JC = class external 'java.lang' name 'C' (JLObject)\n  public var\n"
       "    fx: jint; external name 'x';\n    fy, fz: jint;\n  end;",
       {"v glLoad 2", "v After 3", "c JC 5", "v JC.fx 7", "v JC.fy 8", "v JC.fz 8"}},
      // Both branches of conditional code read: a constant's second value is no constant, a
      // section that goes on as another one's tags each declaration by what follows its name.
      {"const\n  Mode = {$ifdef A} True; {$else} False; {$endif}\n  Next = 2;\n"
       "var\n  X: cint; cvar; external;\n{$ifdef CONST}\n  Limit = 100;\n",
       {"k Mode 2", "k Next 3", "v X 5", "k Limit 7"}},
  };
  for (const TagCase& c : cases) ExpectTags(c);
}

TEST(PascalReaderTest, TextThatHoldsNoTags) {
  const TagCase cases[] = {
      // Comments across lines, directives, strings with quotes doubled, character codes,
      // numbers; an escaped name is a name.
      {"{ procedure InBrace;\n  function of; }\n(* procedure InParen;\n *)\n"
       "// procedure InLine;\n{$define procedure X}\n(*$IFDEF*)\n"
       "const S = 'procedure ''Quoted'';'; T = #13#$0A; N = $FF + &17 + %101 + 1.5e3;\n"
       "procedure &begin;\nprocedure After{}Comment;",
       {"k S 8", "k T 8", "k N 8", "p begin 9", "p After 10"}},
      // A directive ends at its first '}', a quote inside it or not; a string ends at its
      // line's end at the latest.
      {"{$I 'a}b'} procedure Not;\nconst Open = 'no end\nprocedure Real;",
       {"k Open 2", "p Real 3"}},
      // asm holds no Pascal: its words are neither tags nor the end of anything but itself.
      {"procedure Fast; assembler;\nasm\n  mov eax, begin\n  procedure\nend;\nprocedure Next;",
       {"p Fast 1", "p Next 6"}},
      // The scan of 64 bytes at a time over what nobody needs stops where a token begins:
      // here it starts after '=' and would stop between the number's digit and its letters.
      {"const C =" + std::string(63, ' ') + "7const X = 1; var V: Integer;", {"k C 1", "v V 1"}},
      // A stray '&' is no blank: the routine's keyword after it is not first on its line.
      {"implementation\nprocedure P; begin" + std::string(70, ' ') + "\n  & procedure Q; end;",
       {"p P 2"}},
      // Or where a word runs past its 64 bytes: the number's '%' before it begins the token.
      {"const C =" + std::string(61, ' ') + "%function face; var V: Integer;", {"k C 1", "v V 1"}},
      // A type's skip sees '=' alone: not the end of "<=", but the '=' after "><".
      {"type T = set of A><=\n" + std::string(70, ' ') + "B: (x, y); var V: Integer;",
       {"t T 1", "v V 2"}},
      {"type T = set of A<=\n" + std::string(70, ' ') + "B: (x, y); var V: Integer;",
       {"t T 1", "e x 2", "e y 2", "v V 2"}},
      // Names too long to hand on.
      {("procedure " + std::string(1025, 'x') + ";\nprocedure " + std::string(1024, 'y') + ";")
       ,
       {"p " + std::string(1024, 'y') + " 2"}},
  };
  for (const TagCase& c : cases) ExpectTags(c);
}

TEST(PascalReaderTest, FragmentsAndConditionalCode) {
  const TagCase cases[] = {
      // An .inc that begins inside a class's body: its routines are tagged, its fields are no
      // tags, since their class is unknown.
      {"    FCount: Integer;\n    procedure Clear; virtual;\n    function Get: Integer;\n"
       "  public\n    property Count: Integer read FCount;\n  end;",
       {"p Clear 2", "f Get 3", "r Count 5"}},
      // One that holds routines' bodies; one of declarations whose variables follow headers.
      {"procedure TFoo.Bar;\nvar L: Integer;\nbegin\nend;\nprocedure Plain;\nvar M: Integer;\n"
       "begin\nend;",
       {"p TFoo.Bar 1", "p Plain 5"}},
      {"procedure A;\nprocedure B;\nvar\n  Shared: Integer;\nfunction C: Integer;",
       {"p A 1", "p B 2", "v Shared 4", "f C 5"}},
      // Sections whose owner only what comes next tells: a routine's locals where a body
      // follows, however they begin and whatever headers came before (two in conditional
      // code, a nested routine's); a program's own where its body ends with "end.".
      {"procedure P;\nconst C1 = 5;\ntype TA = record F: Integer; end;\nvar Loc: Integer;\n"
       "begin end;",
       {"p P 1"}},
      {"{$ifdef A} procedure Add(var x: DWord);\n{$else} procedure Add(var x: QWord); {$endif}\n"
       "var Temp: QWord;\nbegin Temp := x; end;",
       {"p Add 1", "p Add 2"}},
      {"procedure Outer;\n  function Inner: Integer;\n  begin end;\nvar Loc: Integer;\nbegin end;\n"
       "var Global: Integer;\nprocedure Next;\nbegin end;",
       {"p Outer 1", "f Inner 2", "v Global 6", "p Next 7"}},
      {"procedure Shout;\nbegin end;\nvar Data: TList; I: Integer;\nbegin\n  if I > 0 then begin Shout end;\n"
       "end.",
       {"p Shout 1", "v Data 3", "v I 3"}},
      // Routines nested among the locals are indented; the fragment's next routine stands at
      // the margin, and the sections before it were the fragment's own.
      {"procedure Outer(x: Integer);\ntype TSplit = record B: Byte; end;\nconst Max = 17;\n"
       "  procedure Round(var s: string);\n  var L: Integer;\n  begin end;\n"
       "var Local: Integer;\nbegin end;\n"
       "const Units = 4;\nvar Table: array of Integer;\nprocedure Next;\nbegin end;",
       {"p Outer 1", "p Round 4", "k Units 9", "v Table 10", "p Next 11"}},
      // One that begins inside a case list or a record's fields.
      {"  1: (x: Integer);\n  2: (y: Real);\nend;\ntype TAfter = record end;",
       {"t TAfter 4"}},
      {"  TInFragment = class(TObject)\n    procedure M;\n  end;", {"c TInFragment 1", "p TInFragment.M 2"}},
      // A type section begun in an included file, after constants.
      {"const Max = 1;\n{$i types.inc}\n  IFoo = interface\n    procedure M;\n  end;\n  CR = ^M;",
       {"k Max 1", "c IFoo 3", "p IFoo.M 4", "k CR 6"}},
      // Two headers for one body, in two branches of conditional code.
      {"implementation\n{$ifdef A}\nprocedure Foo(x: Integer);\n{$else}\n"
       "procedure Foo(x, y: Integer);\n{$endif}\nvar L: Integer;\nbegin\nend;\n"
       "var Global: Integer;",
       {"p Foo 3", "p Foo 5", "v Global 10"}},
      // Two begins for one end: the next routine's header first on its line ends the body.
      {"implementation\nprocedure Foo;\nbegin\n{$ifdef A}\n  if x then begin\n{$else}\n"
       "  if y then begin\n{$endif}\n  end;\nend;\nprocedure Bar;\nbegin\nend;\n"
       "procedure TFoo.Baz;\nbegin\nend;\nvar Global: Integer;",
       {"p Foo 2", "p Bar 11", "p TFoo.Baz 14", "v Global 17"}},
      // A class's heading twice; a class never ended before the implementation.
      {"type\n{$ifdef A}\n  TFoo = class(TA)\n{$else}\n  TFoo = class(TB)\n{$endif}\n"
       "    procedure M;\n  end;\n  TNext = class\n    F: Integer;\nimplementation\n"
       "procedure TFoo.M; begin end;",
       {"c TFoo 3", "c TFoo 5", "p TFoo.M 7", "c TNext 9", "v TNext.F 10", "p TFoo.M 12"}},
      // "end." in one branch, the whole unit in the other.
      {"unit U;\n{$ifdef NONE}\ninterface\nimplementation\nend.\n{$else}\ninterface\n"
       "procedure Real;\nimplementation\nprocedure Real; begin end;\nend.\n{$endif}",
       {"u U 1", "p Real 8", "p Real 10"}},
      // initialization and finalization are statements.
      {"unit U;\ninterface\nimplementation\ninitialization\n  procedure_call;\n"
       "finalization\n  Done;\nend.",
       {"u U 1"}},
  };
  for (const TagCase& c : cases) ExpectTags(c);
}

TEST(PascalReaderTest, References) {
  struct Case {
    const char* Source;
    std::vector<std::string> References;
  } cases[] = {
      // Each part of a qualified name; a method's class in its header; no keyword, and no
      // modifier where it modifies; "read" called is a name.
      {"procedure TFoo.Bar(const A: Integer); virtual; overload;\nbegin\n"
       "  Self.Baz(A); SysUtils.Format('%d', [A]); Read(F, &begin);\nend;",
       {"TFoo 1", "A 1", "Integer 1", "Self 3", "Baz 3", "A 3", "SysUtils 3", "Format 3", "A 3",
        "Read 3", "F 3", "begin 3"}},
      // A property's specifiers are no names, what they name is; a republished property
      // is a reference to the one it inherits.
      {"type TFoo = class(TBase)\n  property Items[I: Integer]: TItem read GetItem write SetItem;"
       " default;\n  property Tag;\nend;",
       {"TBase 1", "I 2", "Integer 2", "TItem 2", "GetItem 2", "SetItem 2", "Tag 3"}},
      // Held names: the generic's parameters follow their type's name.
      {"type TList<T> = class(TObject) end;\n  TFwd = class;",
       {"T 1", "TObject 1", "TFwd 2"}},
      // asm holds none; a variant's type without a tag field is one.
      {"procedure P; begin asm mov eax, ebx end; Call; end;\ntype R = record case Byte of"
       " 0: (b: TB); end;",
       {"Call 1", "Byte 2", "TB 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source);
    EXPECT_EQ(Joined(Read(c.Source, 1 << 20, true).References), Joined(c.References));
  }
}

// A tag handed on tokens after its name keeps the name's line, line start and head.
TEST(PascalReaderTest, HeadsOfNamesHandedOnLater) {
  const Events events = Read("type\r\n  TFoo =\r\n    class\r\n  end;\n  procedure\n  TBar.Baz;", 4, true);
  ASSERT_GE(events.Full.size(), 3u);
  EXPECT_EQ(events.Full[0], "c TFoo 2 @6 [  TFoo]");
  EXPECT_EQ(events.Full[1], "ref TBar 6 @46 [  TBar]");
  EXPECT_EQ(events.Full[2], "p TBar.Baz 6 @46 [  TBar.Baz]");
  // A unit's name on one line runs through its last part; on several, it keeps the line of
  // the part it begins with.
  EXPECT_EQ(Read("unit System . SysUtils;", 3, false).Full[0], "u System.SysUtils 1 @0 [unit System . SysUtils]");
  EXPECT_EQ(Read("unit System.\n  SysUtils;", 3, false).Full[0], "u System.SysUtils 1 @0 [unit System]");
}

// Every source of the tests above, and some that break off anywhere, fed in blocks of every
// small size: the same tags and references, lines, line starts and heads as fed whole.
TEST(PascalReaderTest, TheSameWhereverTheBlocksEnd) {
  const std::string sources[] = {
      "unit System.SysUtils;\r\ninterface\r\ntype\r\n  TColor = (clRed, clGreen);\r\n"
      "  TFoo = class(TBase) private FA: Integer; property P: Integer read FA; end;\r\n"
      "implementation\r\nprocedure TFoo.Bar; var L: Integer; begin asm nop end; x := 'a''b'"
      " + #13 + $FF + 1.5e3 + &17 .. 2; (* c *) { c } // c\r\nend;\rend.",
      "procedure &begin; begin a(*x*)b{y}c//z\nd := e <= f; g := h >= i; end;",
      "{ unterminated", "(* unterminated *", "'unterminated", "x.", "(", "/", "&", "1.", "a",
      "generic TList<T>=class end;",
      // Statement parts and expressions long enough for the scan of 64 bytes at a time to
      // stop in any token: numbers that swallow letters, pairs of characters, escaped names.
      "implementation\nconst C: array[0..1] of TRec = ((a: 1), (a: 2)); D = $FFend + #$0Dx;\n"
      "type T = record a: array[0..3] of Byte; b: (x, y) end;\nprocedure P;\nbegin\n" +
          std::string(40, ' ') + "a:=7const; b<>=c; &end := 1.5e3; x.end; case y of 1: end;\n"
          "  if a then begin b := c; end;\nend;\nvar V: Integer;\nprocedure Q; begin end;",
      "implementation\nprocedure P; begin" + std::string(70, ' ') + "\n  & procedure Q; end;",
  };
  for (const std::string& source : sources) {
    uint64_t wholeLines = 0;
    const Events whole = Read(source, source.size() + 1, true, &wholeLines);
    for (size_t block = 1; block <= 9; ++block) {
      uint64_t lines = 0;
      const Events split = Read(source, block, true, &lines);
      EXPECT_EQ(Joined(split.Full), Joined(whole.Full)) << source << " in blocks of " << block;
      EXPECT_EQ(lines, wholeLines);
    }
    EXPECT_EQ(Joined(Read(source, 1, false).Tags), Joined(whole.Tags)) << source;
    // Without references the reader skips what it need not read: the same tags.
    for (size_t block = 60; block <= 200; ++block)
      EXPECT_EQ(Joined(Read(source, block, false).Tags), Joined(whole.Tags))
          << source << " in blocks of " << block;
  }
}

}  // namespace
