#include "lang/pascal_parser.h"

#include <cstring>

#include "lang/pascal_steps.h"

namespace {

// The step's reader, by the step.
bool TakeStep(PascalReader& reader, const PascalToken& token) {
  switch (TopFrame(reader).At) {
    case Step::AtDecl: case Step::AfterClassWord: case Step::UnitName: case Step::UnitDot:
    case Step::UnitPart: case Step::Expr: case Step::FragName: case Step::FragEq:
    case Step::ConstAfterName: case Step::ConstAfterEq: case Step::VarAfterName: case Step::VarNames:
    case Step::VarNextName:
    case Step::FieldAfterName: case Step::AfterDeclSemi: case Step::DeclDirective:
    case Step::PropName: case Step::PropAfterName: case Step::PropRest: case Step::PropAfterSemi:
      return DeclarationStep(reader, token);
    case Step::HeaderName: case Step::HeaderAfterPart: case Step::HeaderGeneric:
    case Step::HeaderParams: case Step::HeaderAfterSemi: case Step::HeaderDirective:
    case Step::BodyPlain: case Step::BodyClassWord: case Step::BodyRoutineWord:
      return RoutineStep(reader, token);
    default:
      return TypeStep(reader, token);
  }
}

// The words that set the whole file's state again wherever the reader stood, since the
// branches of conditional code may leave its nesting unbalanced.
bool Resynchronises(PascalReader& reader, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  if (token.Kind != TokenKind::Name) return false;
  switch (token.Word) {
    case Key::Implementation:
      PopAll(reader);
      parser.Mode = PascalMode::Implementation;
      return true;
    case Key::Initialization:
    case Key::Finalization:
      PopAll(reader);
      if (PushFrame(reader, FrameKind::Body, 0)) {
        TopFrame(reader).At = Step::BodyPlain;
        TopFrame(reader).Depth = 1;
      }
      return true;
    default:
      return false;
  }
}

// The tokens the next step needs when nobody wants references: its names are references
// only, or it is a statement part.
TokenFilter FilterAfter(const PascalReader& reader) {
  const PascalParser& parser = reader.Parser;
  if (reader.Sink.Reference != nullptr || parser.AfterEnd || reader.Held.Active || parser.Lost)
    return TokenFilter::All;
  const Frame& top = parser.Frames[parser.Count - 1];
  switch (top.At) {
    case Step::BodyPlain:
      return TokenFilter::Statements;
    case Step::Expr: case Step::HeaderParams: case Step::PropRest:
      return TokenFilter::Expression;
    case Step::TypeRest:
      // Just after ':', "of" or '=', any token tells what the type is.
      return (top.Flags & TypeStart) != 0 ? TokenFilter::All : TokenFilter::Type;
    default:
      return TokenFilter::All;
  }
}

}  // namespace

void StartParser(PascalParser& parser) {
  parser.Filter = TokenFilter::All;
  parser.AfterEnd = false;
  parser.DoubtAtBodyEnd = false;
  parser.DoubtBody = 0;
  parser.Lost = false;
  parser.Mode = PascalMode::Fragment;
  parser.Shown = Evidence::None;
  parser.Count = 1;
  parser.Frames[0] = Frame{};
  parser.HeaderScopeSize = 0;
  parser.DeclSize = 0;
}

void FeedToken(PascalReader& reader, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  const bool afterEnd = parser.AfterEnd;
  parser.AfterEnd = false;
  if (parser.Mode == PascalMode::Ended) return;
  if (parser.DoubtAtBodyEnd) {
    parser.DoubtAtBodyEnd = false;
    if (!(afterEnd && IsPunct(token, '.'))) {
      EndDoubt(reader, false);
      parser.Shown = Evidence::Bodies;
      BeginDoubt(reader);  // what follows may be the locals of an enclosing routine
    }
  }
  if (!Resynchronises(reader, token)) {
    if (afterEnd && IsPunct(token, '.')) {
      // "end.": the compiler reads nothing after it, but conditional code may end one branch
      // so and go on with a whole unit in the other: what follows is read as a file anew.
      PopAll(reader);
      parser.Mode = PascalMode::Fragment;
      return;
    }
    if (!parser.Lost) {
      // A step hands a token over at most a few times; the bound keeps any input linear.
      for (int turn = 0; turn < 16 && TakeStep(reader, token); ++turn) {
      }
    }
  }
  parser.AfterEnd = IsWord(token, Key::End);
  parser.Filter = FilterAfter(reader);
}

bool TakeBracket(PascalReader& reader, char c) {
  Frame& top = TopFrame(reader);
  switch (c) {
    case '(': case '[':
      ++top.Depth;
      return true;
    case ')': case ']':
      if (top.Depth == 0) return false;
      --top.Depth;
      return true;
    default:  // ';'
      return top.Depth > 0;
  }
}

bool PushFrame(PascalReader& reader, FrameKind kind, uint8_t flags) {
  PascalParser& parser = reader.Parser;
  if (parser.Count == MaxFrames) {
    parser.Lost = true;
    return false;
  }
  const Frame& top = parser.Frames[parser.Count - 1];
  Frame frame;
  frame.Kind = kind;
  frame.Flags = static_cast<uint8_t>(flags | (top.Flags & NoTags));
  frame.ScopeSize = top.ScopeSize;
  parser.Frames[parser.Count++] = frame;
  return true;
}

bool PushScoped(PascalReader& reader, FrameKind kind, uint8_t flags, std::string_view name) {
  PascalParser& parser = reader.Parser;
  const size_t base = TopFrame(reader).ScopeSize;
  if (!PushFrame(reader, kind, flags)) return false;
  Frame& frame = TopFrame(reader);
  if (name.empty()) {
    frame.ScopeSize = 0;
    return true;
  }
  const size_t size = base + (base > 0 ? 1 : 0) + name.size();
  if (size > MaxScope) {
    frame.Flags |= NoTags;  // no tag rather than one with a scope cut short
    return true;
  }
  if (base > 0) parser.Scope[base] = '.';
  std::memcpy(parser.Scope + size - name.size(), name.data(), name.size());
  frame.ScopeSize = static_cast<uint16_t>(size);
  return true;
}

void PopFrame(PascalReader& reader) {
  if (reader.Parser.Count > 1) --reader.Parser.Count;
}

void ReleaseHeld(PascalReader& reader) {
  const Step at = TopFrame(reader).At;
  if (at == Step::UnitDot || at == Step::UnitPart)
    ReleaseAsTag(reader, 'u', {}, ScopeKind::None);  // the unit's name has ended
  else
    ReleaseAsReference(reader);
}

void PopAll(PascalReader& reader) {
  PascalParser& parser = reader.Parser;
  ReleaseHeld(reader);
  EndDoubt(reader, true);
  parser.Count = 1;
  parser.Lost = false;
  parser.Frames[0] = Frame{};
}

std::string_view ScopeOf(const PascalReader& reader, const Frame& frame) {
  return std::string_view(reader.Parser.Scope, frame.ScopeSize);
}

void KeepDeclName(PascalReader& reader, std::string_view name) {
  PascalParser& parser = reader.Parser;
  parser.DeclSize = name.size() <= MaxName ? name.size() : 0;
  if (parser.DeclSize > 0) std::memcpy(parser.DeclName, name.data(), parser.DeclSize);
}

bool EndsDeclaration(const Frame& frame, const PascalToken& token) {
  if (token.Kind != TokenKind::Name) return false;
  switch (token.Word) {
    case Key::Type: case Key::Var: case Key::Threadvar: case Key::Resourcestring:
    case Key::Label: case Key::Uses: case Key::Exports: case Key::Begin: case Key::Asm:
    case Key::End: case Key::Implementation: case Key::Interface: case Key::Initialization:
    case Key::Finalization: case Key::Property: case Key::Constructor: case Key::Destructor:
    case Key::Operator:
      return true;
    case Key::Procedure: case Key::Function: case Key::Class: case Key::Const:
      return (frame.Flags & TypeStart) == 0;
    default:
      return InStruct(frame) && HasRole(token.Word, Visibility);
  }
}
