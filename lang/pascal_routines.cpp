// The routines' steps: a header (its name, parts naming its class, generic parameters,
// parameters, result, directives), whether a body follows, and the statement parts, of which
// only the words that nest (begin, case, try, asm, end) and a routine's header first on a line
// matter.
#include <cstring>

#include "lang/pascal_steps.h"

namespace {

// The held name is the routine's: a tag where routines are tagged, in the scope its name gave
// or its class's.
void HeaderTag(PascalReader& reader) {
  PascalParser& parser = reader.Parser;
  const Frame& frame = TopFrame(reader);
  const bool tags = frame.Kind == FrameKind::Locals || CanTag(frame);
  if (!tags || parser.HeaderScopeSize > MaxScope) {
    ReleaseAsReference(reader);
    return;
  }
  const std::string_view scope = parser.HeaderQualified
                                     ? std::string_view(parser.HeaderScope, parser.HeaderScopeSize)
                                     : ScopeOf(reader, frame);
  ReleaseAsTag(reader, parser.HeaderKind, scope, ScopeKind::Class);
}

// A part of the name before a dot names the routine's class, or a class's nested class.
void AddScopePart(PascalReader& reader) {
  PascalParser& parser = reader.Parser;
  const std::string_view part = HeldText(reader);
  if (parser.HeaderScopeSize > MaxScope) return;
  const size_t size = parser.HeaderScopeSize + (parser.HeaderScopeSize > 0 ? 1 : 0) + part.size();
  if (part.empty() || size > MaxScope) {
    parser.HeaderScopeSize = MaxScope + 1;  // too long to be named: no tag
    return;
  }
  if (parser.HeaderScopeSize > 0) parser.HeaderScope[parser.HeaderScopeSize] = '.';
  std::memcpy(parser.HeaderScope + size - part.size(), part.data(), part.size());
  parser.HeaderScopeSize = size;
}

bool StartsStatements(const PascalToken& token) {
  return IsWord(token, Key::Begin) || IsWord(token, Key::Asm);
}

// Whether the locals of a routine may begin with Token: in a fragment, where the reader does
// not know whether routines have bodies, "var" and "label" open locals unless the fragment's
// headers have gone without bodies so far; "const" and "type" only once they have had some.
bool MayStartLocals(const PascalParser& parser, const PascalToken& token) {
  if (parser.Shown == Evidence::Declarations) return false;
  if (IsWord(token, Key::Var) || IsWord(token, Key::Label)) return true;
  return parser.Shown == Evidence::Bodies && (IsWord(token, Key::Const) || IsWord(token, Key::Type));
}

// The header has ended before Token: its body's locals follow, or the next declaration.
bool FinishHeader(PascalReader& reader, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  Frame& frame = TopFrame(reader);
  Go(frame, Step::AtDecl);
  frame.Sect = Section::None;
  bool body;
  bool guessed = false;
  if (InStruct(frame) || parser.HeaderNoBody) {
    body = false;
  } else if (frame.Kind == FrameKind::Locals) {
    body = true;
    if ((frame.Flags & Tentative) != 0 && !StartsStatements(token) &&
        !MayStartLocals(parser, token)) {
      // A routine in locals that were only guessed at, and it has no body either: these are
      // a fragment's declarations, not a routine's locals.
      PopFrame(reader);
      parser.Shown = Evidence::Declarations;
      body = false;
    }
  } else if (parser.Mode == PascalMode::Interface) {
    body = false;
  } else if (parser.Mode == PascalMode::Implementation || parser.Mode == PascalMode::Program) {
    body = true;
  } else if (parser.HeaderQualified || StartsStatements(token)) {
    body = true;  // a fragment's routine named with its class, or with statements next
  } else {
    body = MayStartLocals(parser, token);
    guessed = body;
    if (!body && token.Kind == TokenKind::Name) parser.Shown = Evidence::Declarations;
    if (!body && parser.Mode == PascalMode::Fragment) BeginDoubt(reader);
  }
  if (!body && frame.Kind == FrameKind::Top) reader.Doubt.Suspended = false;  // the routine is done
  if (body && PushFrame(reader, FrameKind::Locals, NoTags | Fresh)) {
    TopFrame(reader).NameHash = parser.HeaderHash;
    if (guessed) TopFrame(reader).Flags |= Tentative;
  }
  return true;
}

bool Header(PascalReader& reader, Frame& frame, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  switch (frame.At) {
    case Step::HeaderName:
      if (parser.HeaderOperator &&
          (token.Kind == TokenKind::Punct ||
           (token.Kind == TokenKind::Name && HasRole(token.Word, Reserved)))) {
        // An operator named by its symbol or word: "+", ":=", "or".
        const bool tags = frame.Kind == FrameKind::Locals || CanTag(frame);
        const std::string_view scope =
            parser.HeaderQualified && parser.HeaderScopeSize <= MaxScope
                ? std::string_view(parser.HeaderScope, parser.HeaderScopeSize)
                : ScopeOf(reader, frame);
        if (tags) HandOnTag(reader, token, 'o', scope, ScopeKind::Class);
        Go(frame, Step::HeaderParams);
        return false;
      }
      if (IsIdent(token) || IsModeWord(token)) {
        HoldName(reader, token);
        parser.HeaderHash = FoldedHash(TextOf(token));
        frame.At = Step::HeaderAfterPart;
        return false;
      }
      Go(frame, Step::HeaderParams);
      return true;
    case Step::HeaderAfterPart:
      if (IsPunct(token, '.')) {
        AddScopePart(reader);
        ReleaseAsReference(reader);
        parser.HeaderQualified = true;
        if (frame.Kind == FrameKind::Locals) {
          // A routine named with its class is never nested: whatever nesting was open is
          // not closed in these branches of conditional code.
          PopAll(reader);
        }
        Go(TopFrame(reader), Step::HeaderName);
        return false;
      }
      if (IsPunct(token, '<')) {
        Go(frame, Step::HeaderGeneric);
        frame.Depth = 1;
        return false;
      }
      if (frame.Kind == FrameKind::Locals && (frame.Flags & Fresh) != 0 &&
          parser.HeaderHash == frame.NameHash) {
        // The same routine's header again, in another branch of conditional code: one body
        // follows both.
        PopFrame(reader);
      }
      TopFrame(reader).Flags &= static_cast<uint8_t>(~Fresh);
      HeaderTag(reader);
      Go(TopFrame(reader), Step::HeaderParams);
      return true;
    case Step::HeaderGeneric:
      if (IsPunct(token, '<')) {
        ++frame.Depth;
      } else if (IsPunct(token, '>')) {
        if (--frame.Depth == 0) frame.At = Step::HeaderAfterPart;
      } else if (IsPunct(token, ';') || IsPunct(token, '(') || IsPunct(token, ':')) {
        frame.At = Step::HeaderAfterPart;
        return true;
      } else if (IsIdent(token)) {
        HandOnReference(reader, token);
      }
      return false;
    case Step::HeaderParams:
      if (token.Kind == TokenKind::Punct && token.Size == 1) {
        const char c = token.Punct[0];
        if (c == '(' || c == '[') ++frame.Depth;
        if ((c == ')' || c == ']') && frame.Depth > 0) --frame.Depth;
        if (c == ';' && frame.Depth == 0) Go(frame, Step::HeaderAfterSemi);
        return false;
      }
      if (token.Kind != TokenKind::Name) return false;
      if (frame.Depth > 0 && token.LineFirst && ClosesNesting(token.Word))
        frame.Depth = 0;  // parentheses left open: the next declaration's word ends them
      if (IsWord(token, Key::End) || (frame.Depth == 0 && EndsDeclaration(frame, token))) {
        Go(frame, Step::HeaderAfterSemi);
        return true;
      }
      if (frame.Depth > 0 && HasRole(token.Word, ParamWord)) return false;
      if (frame.Depth == 0 && HasRole(token.Word, Directive | CallWord)) return false;
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
    case Step::HeaderAfterSemi:
      if (token.Kind == TokenKind::Name && HasRole(token.Word, Directive | CallWord | HintWord) &&
          !(InStruct(frame) && HasRole(token.Word, Visibility))) {
        if (token.Word == Key::Forward || token.Word == Key::External ||
            token.Word == Key::Weakexternal)
          parser.HeaderNoBody = true;
        Go(frame, Step::HeaderDirective);
        return false;
      }
      if (IsPunct(token, '[')) {
        Go(frame, Step::HeaderDirective);
        frame.Depth = 1;
        return false;
      }
      return FinishHeader(reader, token);
    default:  // HeaderDirective
      if (token.Kind == TokenKind::Punct && token.Size == 1) {
        const char c = token.Punct[0];
        if (c == '(' || c == '[') ++frame.Depth;
        if ((c == ')' || c == ']') && frame.Depth > 0) --frame.Depth;
        if (c == ';' && frame.Depth == 0) Go(frame, Step::HeaderAfterSemi);
        return false;
      }
      if (token.Kind != TokenKind::Name) return false;
      if (token.Word == Key::Forward || token.Word == Key::External ||
          token.Word == Key::Weakexternal)
        parser.HeaderNoBody = true;
      if (frame.Depth == 0 && (IsWord(token, Key::End) || EndsDeclaration(frame, token)))
        return FinishHeader(reader, token);
      if (HasRole(token.Word, Directive | CallWord | HintWord)) return false;
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
  }
}

bool Statements(PascalReader& reader, Frame& frame, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  switch (frame.At) {
    case Step::BodyClassWord:
      if (token.Kind == TokenKind::Name && IsRoutineWord(token.Word)) {
        parser.BodyWord = token.Word;
        frame.At = Step::BodyRoutineWord;
        return false;
      }
      frame.At = Step::BodyPlain;
      return true;
    case Step::BodyRoutineWord:
      if (IsIdent(token)) {
        // A routine's header first on its line: no statement holds one, so the body was
        // left open by conditional code, and the routine is its owner's next.
        PopFrame(reader);
        StartHeader(reader, parser.BodyWord);
        return true;
      }
      frame.At = Step::BodyPlain;
      return true;
    default:
      break;
  }
  if (token.Kind != TokenKind::Name) return false;
  if ((frame.Flags & InAsm) != 0) {  // no Pascal until the asm's end
    if (token.Word == Key::End) {
      frame.Flags &= static_cast<uint8_t>(~InAsm);
      if (--frame.Depth == 0) PopFrame(reader);
    }
    return false;
  }
  switch (token.Word) {
    case Key::Begin: case Key::Case: case Key::Try:
      ++frame.Depth;
      return false;
    case Key::Asm:
      ++frame.Depth;
      frame.Flags |= InAsm;
      return false;
    case Key::End:
      if (--frame.Depth == 0) {
        const bool decides = parser.Count == parser.DoubtBody;
        PopFrame(reader);
        if (decides) {
          parser.DoubtBody = 0;
          parser.DoubtAtBodyEnd = true;  // the next token tells whose the tags in doubt are
        } else if (TopFrame(reader).Kind == FrameKind::Top && parser.Mode == PascalMode::Fragment) {
          // A fragment's section after a body may still be the locals of the routine that
          // held this one.
          if (reader.Doubt.Active)
            reader.Doubt.Suspended = false;
          else
            BeginDoubt(reader);
        }
      }
      return false;
    case Key::Procedure: case Key::Function: case Key::Constructor: case Key::Destructor:
    case Key::Operator:
      if (token.LineFirst) {
        parser.BodyWord = token.Word;
        frame.At = Step::BodyRoutineWord;
      }
      return false;
    case Key::Class:
      if (token.LineFirst) frame.At = Step::BodyClassWord;
      return false;
    default:
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
  }
}

}  // namespace

void StartHeader(PascalReader& reader, Key word) {
  PascalParser& parser = reader.Parser;
  parser.HeaderKind = word == Key::Function ? 'f' : word == Key::Operator ? 'o' : 'p';
  parser.HeaderOperator = word == Key::Operator;
  parser.HeaderQualified = false;
  parser.HeaderNoBody = false;
  parser.HeaderHash = 0;
  parser.HeaderScopeSize = 0;
  Frame& frame = TopFrame(reader);
  if (frame.Kind == FrameKind::Top) reader.Doubt.Suspended = true;
  frame.Sect = Section::None;
  Go(frame, Step::HeaderName);
}

bool RoutineStep(PascalReader& reader, const PascalToken& token) {
  Frame& frame = TopFrame(reader);
  switch (frame.At) {
    case Step::BodyPlain: case Step::BodyClassWord: case Step::BodyRoutineWord:
      return Statements(reader, frame, token);
    default:
      return Header(reader, frame, token);
  }
}
