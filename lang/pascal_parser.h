// The Pascal reader's rules over the tokens: which names are tags (declarations of units,
// types, members, constants, variables, routines, operators) and which are references. The
// parser follows a source's nesting on a bounded stack of frames: the file's level, a
// routine's local declarations, a statement part, a class or record body, a record's variant,
// an enumeration. It tells the lexer when it needs only the words a statement part nests by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/pascal_lexer.h"

// What the file is, as far as it has told: a fragment (an .inc) until a unit, program or
// library heading; a unit's interface, where routines have no bodies; the rest.
enum class PascalMode : uint8_t { Fragment, Unit, Interface, Implementation, Program, Ended };

enum class FrameKind : uint8_t {
  Top,      // the file's level
  Locals,   // a routine's declarations before its body: no tags but nested routines
  Body,     // a statement part: begin ... end, asm ... end, initialization ... end.
  Struct,   // a class, object, interface or record body
  Variant,  // a record's variant fields in parentheses
  Enum,     // an enumeration's names in parentheses
};

// The declaration sections of a declaration part.
enum class Section : uint8_t { None, Type, Const, Var };

// Where a frame stands in its current declaration.
enum class Step : uint8_t {
  AtDecl, AfterClassWord, UnitName, UnitDot, UnitPart, Expr, FragName, FragEq,
  TypeAfterName, TypeGeneric, TypeAfterEq, TypeClassWord, TypeClassExternal, TypeRecordWord, TypeTypeWord, TypeRest,
  ConstAfterName, ConstAfterEq, VarAfterName, VarNames, VarNextName, FieldAfterName, AfterDeclSemi, DeclDirective,
  PropName, PropAfterName, PropRest, PropAfterSemi,
  CaseTag, CaseAfterName, CaseType, VariantLabels,
  StructHeader, StructFor, StructForDot, StructExternal, StructName,
  HeaderName, HeaderAfterPart, HeaderGeneric, HeaderParams, HeaderAfterSemi, HeaderDirective,
  EnumItem, EnumAfterItem, EnumValue,
  BodyPlain, BodyClassWord, BodyRoutineWord,
};

enum : uint8_t {
  NoTags = 1,      // a routine's locals, and everything inside them
  TypeStart = 2,   // the next token begins a type (after ':', '=', "of")
  ProcType = 4,    // the declaration's type is a procedure's: calling conventions may follow
  InAsm = 8,       // a statement part inside asm ... end
  Fresh = 16,      // a routine's locals with nothing seen since its header
  IsRecord = 32,   // a record's body: it may have a variant part
  AfterColon = 64, // a variant's labels ended by ':'
  Tentative = 128, // a routine's locals only guessed at, in a fragment
};

// What a fragment's routines so far have shown: whether its headers have bodies.
enum class Evidence : uint8_t { None, Bodies, Declarations };

struct Frame {
  FrameKind Kind = FrameKind::Top;
  Section Sect = Section::None;
  Step At = Step::AtDecl;
  uint8_t Flags = 0;
  uint16_t ScopeSize = 0;  // the frame's members' scope: the first bytes of the parser's Scope
  uint32_t Depth = 0;      // parentheses and brackets, or a statement part's begin ... end
  uint32_t NameHash = 0;   // a routine's locals: its name's, folded
};

inline constexpr size_t MaxFrames = 64;
inline constexpr size_t MaxScope = 1024;

// Which tokens the parser needs next, when nobody wants references: all; only those that
// end an expression's skip (";", parentheses, brackets, reserved words and visibility
// sections'); those and a type's "=" and ":"; only a statement part's words.
enum class TokenFilter : uint8_t { All, Expression, Type, Statements };

struct PascalParser {
  TokenFilter Filter = TokenFilter::All;
  bool AfterEnd = false;  // the last token was "end": a '.' next ends the source
  // A fragment's body has ended while its tags were in doubt: "end." makes it the program's
  // own, and the sections before it its declarations; any other token a routine's, and its
  // locals.
  bool DoubtAtBodyEnd = false;
  // The count of frames with the body begun among the tags in doubt, whose end decides them,
  // or 0.
  size_t DoubtBody = 0;
  bool Lost = false;      // nesting past the frames' room: nothing until a part's keyword
  PascalMode Mode = PascalMode::Fragment;
  Evidence Shown = Evidence::None;
  size_t Count = 1;
  Frame Frames[MaxFrames];
  // The routine header being read.
  char HeaderKind = 0;
  bool HeaderOperator = false;
  bool HeaderQualified = false;
  bool HeaderNoBody = false;
  Key BodyWord = Key::None;  // a routine's keyword first on a line of a statement part
  uint32_t HeaderHash = 0;
  size_t HeaderScopeSize = 0;
  char HeaderScope[MaxScope];
  // The scopes of the frames, each a prefix: "TOuter", "TOuter.TInner".
  char Scope[MaxScope];
  // The last name declared, which names a record or enumeration declared with it.
  size_t DeclSize = 0;
  char DeclName[MaxName];
};

struct PascalReader;

void StartParser(PascalParser& parser);
// The source has ended, or a part's keyword came: a name still held is handed on as what it
// is by now.
void ReleaseHeld(PascalReader& reader);
// Takes the next token. Its views are good during the call.
void FeedToken(PascalReader& reader, const PascalToken& token);
// Under the expression filter, takes a bracket or a ';' inside brackets at once, as the
// expression's step would: true when it did, false when the token is to be fed.
bool TakeBracket(PascalReader& reader, char c);
