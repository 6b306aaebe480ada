// The declaration parts' steps: the sections (type, const, resourcestring, var, threadvar,
// label, uses, exports) at the file's level, in a routine's locals and in a class's body;
// fields, properties, the unit's heading, and the expressions skipped to a declaration's end.
#include "lang/pascal_steps.h"

namespace {

bool IsStructure(Key word) {
  switch (word) {
    case Key::Class: case Key::Object: case Key::Interface: case Key::Dispinterface:
    case Key::Record: case Key::Packed: case Key::Bitpacked: case Key::Objcclass:
    case Key::Objcprotocol: case Key::Objccategory: case Key::Cppclass:
      return true;
    default:
      return false;
  }
}

// The held name is a constant's.
void ConstantTag(PascalReader& reader, const Frame& frame) {
  if (CanTag(frame))
    ReleaseAsTag(reader, 'k', ScopeOf(reader, frame), ScopeKind::Class);
  else
    ReleaseAsReference(reader);
}

// Whether Token after "Name =" makes it a type's declaration, not a constant's: a fragment
// may begin inside a type section.
bool BeginsOnlyType(const PascalToken& token) {
  if (IsPunct(token, '^')) return true;
  if (token.Kind != TokenKind::Name) return false;
  switch (token.Word) {
    case Key::Procedure: case Key::Function: case Key::Set: case Key::Array: case Key::File:
    case Key::String: case Key::Specialize: case Key::Type:
      return true;
    default:
      return IsStructure(token.Word);
  }
}

// The held name declares nothing after all: it is a reference, and the rest of its statement
// is passed over.
bool NotDeclared(PascalReader& reader, Frame& frame) {
  ReleaseAsReference(reader);
  Go(frame, Step::Expr);
  return true;
}

// A routine's header at the left margin of a fragment is the fragment's next routine, not one
// nested in the last (nested ones are indented): the tags in doubt before it were the
// fragment's own declarations.
void EndDoubtAtMargin(PascalReader& reader, const Frame& frame, const PascalToken& token) {
  if (!reader.Doubt.Active || frame.Kind != FrameKind::Top || !token.LineFirst || token.TooLong)
    return;
  CountTo(reader.Track, token.End);
  if (reader.Track.BlockOffset + token.End - token.Size == reader.Track.LineStart)
    EndDoubt(reader, true);
}

// A name declared where the frame's section says.
bool DeclaredName(PascalReader& reader, Frame& frame, const PascalToken& token) {
  const bool tags = CanTag(frame);
  switch (frame.Sect) {
    case Section::Type:
      HoldName(reader, token);
      if (tags) KeepDeclName(reader, HeldText(reader));
      Go(frame, Step::TypeAfterName);
      return false;
    case Section::Const:
      // Held until what follows its '=' tells a constant from a type: an included file may
      // have begun a type section.
      HoldName(reader, token);
      if (tags) KeepDeclName(reader, HeldText(reader));
      Go(frame, Step::ConstAfterName);
      return false;
    case Section::Var:
      // A variable once a ':' or ',' follows: a word alone before its ';' is a directive a
      // macro spells (`extdecl` after a procedural type), or the start of one (`external name
      // 'x'` after a Java class's field).
      HoldName(reader, token);
      Go(frame, Step::VarAfterName);
      return false;
    case Section::None:
      if (InStruct(frame)) {  // a field, once a ':' or ',' follows
        HoldName(reader, token);
        Go(frame, Step::FieldAfterName);
      } else if (frame.Kind == FrameKind::Top) {
        // A fragment may begin inside a type section, and conditional code may leave one
        // after a routine's header.
        HoldName(reader, token);
        Go(frame, Step::FragName);
      } else {
        HandOnReference(reader, token);
        Go(frame, Step::Expr);
      }
      return false;
  }
  return false;
}

bool AtDeclaration(PascalReader& reader, Frame& frame, const PascalToken& token) {
  PascalParser& parser = reader.Parser;
  if (frame.Kind == FrameKind::Locals && token.Kind == TokenKind::Name &&
      !IsRoutineWord(token.Word) && token.Word != Key::Class)
    frame.Flags &= static_cast<uint8_t>(~Fresh);
  if (frame.Kind == FrameKind::Struct && !IsIdent(token))
    frame.Flags &= static_cast<uint8_t>(~Fresh);
  if (token.Kind == TokenKind::Punct) {
    if (token.Size == 1 && token.Punct[0] == ')' && frame.Kind == FrameKind::Variant) {
      PopFrame(reader);
    } else if (token.Size == 1 && token.Punct[0] == '[') {
      Go(frame, Step::Expr);  // an attribute, an interface's GUID
      return true;
    }
    return false;
  }
  if (token.Kind != TokenKind::Name) return false;
  switch (token.Word) {
    case Key::Type:
      frame.Sect = Section::Type;
      return false;
    case Key::Const: case Key::Resourcestring:
      frame.Sect = Section::Const;
      return false;
    case Key::Var: case Key::Threadvar:
      frame.Sect = Section::Var;
      return false;
    case Key::Label: case Key::Uses:
      frame.Sect = Section::None;
      Go(frame, Step::Expr);
      return false;
    case Key::Exports:
      frame.Sect = Section::None;
      Go(frame, Step::DeclDirective);
      return false;
    case Key::Procedure: case Key::Function: case Key::Constructor: case Key::Destructor:
    case Key::Operator:
      EndDoubtAtMargin(reader, frame, token);
      StartHeader(reader, token.Word);
      return false;
    case Key::Class:
      EndDoubtAtMargin(reader, frame, token);
      Go(frame, Step::AfterClassWord);
      return false;
    case Key::Property:
      frame.Sect = Section::None;
      Go(frame, Step::PropName);
      return false;
    case Key::Begin: case Key::Asm:
      if (InStruct(frame)) {  // a body never ended: its statements are the routine's
        PopFrame(reader);
        return true;
      }
      if (frame.Kind == FrameKind::Locals) {
        if (parser.Mode == PascalMode::Fragment || parser.Mode == PascalMode::Unit)
          parser.Shown = Evidence::Bodies;
        frame.Kind = FrameKind::Body;
      } else if (!PushFrame(reader, FrameKind::Body, 0)) {
        return false;
      } else if (reader.Doubt.Active) {
        // Tags in doubt stay so until the body's end tells whose they are.
        reader.Doubt.Suspended = false;
        parser.DoubtBody = parser.Count;
      }
      {
        Frame& body = TopFrame(reader);
        Go(body, Step::BodyPlain);
        body.Depth = 1;
        if (token.Word == Key::Asm) body.Flags |= InAsm;
      }
      return false;
    case Key::End:
      if (frame.Kind == FrameKind::Variant) {
        PopFrame(reader);
        return true;
      }
      if (frame.Kind != FrameKind::Top) PopFrame(reader);
      return false;
    case Key::Case:
      if ((frame.Flags & IsRecord) != 0) Go(frame, Step::CaseTag);
      return false;
    case Key::Unit: case Key::Program: case Key::Library:
      if (frame.Kind == FrameKind::Top) {
        EndDoubt(reader, true);  // a whole source begins: what came before was no routine's
        parser.Mode = token.Word == Key::Unit ? PascalMode::Unit : PascalMode::Program;
      }
      Go(frame, Step::UnitName);
      return false;
    case Key::Interface:
      if (frame.Kind == FrameKind::Top) {
        parser.Mode = PascalMode::Interface;
        frame.Sect = Section::None;
      }
      return false;
    default:
      break;
  }
  if (InStruct(frame) && HasRole(token.Word, Visibility)) {
    frame.Sect = Section::None;
    return false;
  }
  if (IsIdent(token)) return DeclaredName(reader, frame, token);
  return false;
}

// Skips to the declaration's ';' through parentheses and brackets. In Directives, the
// modifiers of a variable or an export are no names.
bool SkipToSemicolon(PascalReader& reader, Frame& frame, const PascalToken& token,
                     bool directives) {
  if (token.Kind == TokenKind::Punct && token.Size == 1) {
    switch (token.Punct[0]) {
      case '(': case '[':
        ++frame.Depth;
        return false;
      case ')': case ']':
        if (frame.Depth > 0) {
          --frame.Depth;
        } else if (token.Punct[0] == ')' && frame.Kind == FrameKind::Variant) {
          Go(frame, Step::AtDecl);
          return true;
        }
        return false;
      case ';':
        if (frame.Depth == 0) Go(frame, Step::AfterDeclSemi);
        return false;
      default:
        return false;
    }
  }
  if (token.Kind != TokenKind::Name) return false;
  if (frame.Depth > 0 && token.LineFirst && ClosesNesting(token.Word)) frame.Depth = 0;
  if (IsWord(token, Key::End) || (frame.Depth == 0 && EndsDeclaration(frame, token))) {
    Go(frame, Step::AtDecl);
    return true;
  }
  if (directives && HasRole(token.Word, Directive | VarWord | CallWord | HintWord)) return false;
  if (IsIdent(token)) HandOnReference(reader, token);
  return false;
}

bool AfterDeclarationSemicolon(PascalReader& reader, Frame& frame, const PascalToken& token) {
  (void)reader;
  if (token.Kind == TokenKind::Name) {
    const bool procType = (frame.Flags & ProcType) != 0;
    const bool varWord = frame.Sect == Section::Var && !InStruct(frame) &&
                         HasRole(token.Word, VarWord) && token.Word != Key::Absolute;
    if ((procType && HasRole(token.Word, CallWord | HintWord)) || varWord) {
      Go(frame, Step::DeclDirective);
      return false;
    }
  }
  frame.Flags &= static_cast<uint8_t>(~ProcType);
  Go(frame, Step::AtDecl);
  return true;
}

bool Property(PascalReader& reader, Frame& frame, const PascalToken& token) {
  switch (frame.At) {
    case Step::PropName:
      if (token.Kind == TokenKind::Name && (IsIdent(token) || HasRole(token.Word, Directive))) {
        HoldName(reader, token);
        Go(frame, Step::PropAfterName);
        return false;
      }
      Go(frame, Step::PropRest);
      return true;
    case Step::PropAfterName:
      // A property with neither a type nor an index only republishes one it inherits.
      if (IsPunct(token, ':') || IsPunct(token, '[')) {
        if (CanTag(frame))
          ReleaseAsTag(reader, 'r', ScopeOf(reader, frame), ScopeKind::Class);
        else
          ReleaseAsReference(reader);
        Go(frame, Step::PropRest);
        if (IsPunct(token, '[')) frame.Depth = 1;
        return false;
      }
      ReleaseAsReference(reader);
      Go(frame, Step::PropRest);
      return true;
    case Step::PropRest:
      if (token.Kind == TokenKind::Punct && token.Size == 1) {
        const char c = token.Punct[0];
        if (c == '[' || c == '(') ++frame.Depth;
        if ((c == ']' || c == ')') && frame.Depth > 0) --frame.Depth;
        if (c == ';' && frame.Depth == 0) Go(frame, Step::PropAfterSemi);
        return false;
      }
      if (token.Kind != TokenKind::Name) return false;
      if (IsWord(token, Key::End) || (frame.Depth == 0 && EndsDeclaration(frame, token))) {
        Go(frame, Step::AtDecl);
        return true;
      }
      if (frame.Depth == 0 && HasRole(token.Word, PropertyWord | HintWord)) return false;
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
    default:  // PropAfterSemi
      if (IsWord(token, Key::Default) || HasRole(token.Word, HintWord)) {
        if (token.Kind == TokenKind::Name) {
          Go(frame, Step::PropRest);
          return false;
        }
      }
      Go(frame, Step::AtDecl);
      return true;
  }
}

}  // namespace

bool DeclarationStep(PascalReader& reader, const PascalToken& token) {
  Frame& frame = TopFrame(reader);
  switch (frame.At) {
    case Step::AtDecl:
      return AtDeclaration(reader, frame, token);
    case Step::AfterClassWord:
      if (token.Kind == TokenKind::Name) {
        if (IsRoutineWord(token.Word)) {
          StartHeader(reader, token.Word);
          return false;
        }
        if (token.Word == Key::Var || token.Word == Key::Threadvar) {
          frame.Sect = Section::Var;
          Go(frame, Step::AtDecl);
          return false;
        }
        if (token.Word == Key::Property) {
          frame.Sect = Section::None;
          Go(frame, Step::PropName);
          return false;
        }
      }
      Go(frame, Step::AtDecl);
      return true;
    case Step::UnitName:
      // FPC's words of its own modes may name a unit or program: "program generic;".
      if (IsIdent(token) || IsWord(token, Key::Generic) || IsWord(token, Key::Specialize)) {
        HoldName(reader, token);
        Go(frame, Step::UnitDot);
        return false;
      }
      Go(frame, Step::Expr);
      return true;
    case Step::UnitDot:
      if (IsPunct(token, '.')) {
        Go(frame, Step::UnitPart);
        return false;
      }
      ReleaseAsTag(reader, 'u', {}, ScopeKind::None);
      Go(frame, Step::Expr);
      return true;
    case Step::UnitPart:
      if (token.Kind == TokenKind::Name) {
        HoldJoin(reader, token);
        Go(frame, Step::UnitDot);
        return false;
      }
      ReleaseAsTag(reader, 'u', {}, ScopeKind::None);
      Go(frame, Step::Expr);
      return true;
    case Step::Expr:
      return SkipToSemicolon(reader, frame, token, false);
    case Step::DeclDirective:
      return SkipToSemicolon(reader, frame, token, true);
    case Step::FragName:
      if (IsPunct(token, '=')) {
        Go(frame, Step::FragEq);
        return false;
      }
      return NotDeclared(reader, frame);
    case Step::FragEq:
      if (BeginsOnlyType(token)) {
        frame.Sect = Section::Type;
        KeepDeclName(reader, HeldText(reader));
        Go(frame, Step::TypeAfterEq);
        return true;
      }
      return NotDeclared(reader, frame);
    case Step::ConstAfterName:
      if (IsPunct(token, '=')) {
        Go(frame, Step::ConstAfterEq);
        return false;
      }
      if (IsPunct(token, ':')) {
        ConstantTag(reader, frame);
        Go(frame, Step::TypeRest);
        frame.Flags |= TypeStart;
        return false;
      }
      // No constant: a directive after a variable's ';' (`cvar;`) where conditional code has
      // left the reader in a section of constants.
      return NotDeclared(reader, frame);
    case Step::ConstAfterEq:
      if (token.Kind == TokenKind::Name && IsStructure(token.Word)) {
        Go(frame, Step::TypeAfterEq);  // this declaration only: the section is still one of constants
        return true;
      }
      ConstantTag(reader, frame);
      Go(frame, Step::Expr);
      return true;
    case Step::VarAfterName:
      if (IsPunct(token, ',') || IsPunct(token, ':')) {
        KeepDeclName(reader, HeldText(reader));
        if (CanTag(frame))
          ReleaseAsTag(reader, 'v', ScopeOf(reader, frame), ScopeKind::Class);
        else
          ReleaseAsReference(reader);
        Go(frame, Step::VarNames);
        return true;
      }
      if (IsPunct(token, '=')) {
        // A constant or a type: the branches of conditional code, or an included file, have
        // begun another section without its keyword.
        frame.Sect = Section::Const;
        KeepDeclName(reader, HeldText(reader));
        Go(frame, Step::ConstAfterEq);
        return false;
      }
      return NotDeclared(reader, frame);
    case Step::VarNames:
      if (IsPunct(token, ',')) {
        Go(frame, Step::VarNextName);
        return false;
      }
      Go(frame, Step::TypeRest);
      if (IsPunct(token, ':')) {
        frame.Flags |= TypeStart;
        return false;
      }
      return true;
    case Step::VarNextName:
      if (IsIdent(token)) {
        if (CanTag(frame)) {
          HandOnTag(reader, token, 'v', ScopeOf(reader, frame), ScopeKind::Class);
          KeepDeclName(reader, TextOf(token));
        } else {
          HandOnReference(reader, token);
        }
        Go(frame, Step::VarNames);
        return false;
      }
      Go(frame, Step::TypeRest);
      return true;
    case Step::FieldAfterName: {
      const bool fresh = (frame.Flags & Fresh) != 0;
      frame.Flags &= static_cast<uint8_t>(~Fresh);
      if (IsPunct(token, ',') || IsPunct(token, ':')) {
        KeepDeclName(reader, HeldText(reader));
        if (CanTag(frame))
          ReleaseAsTag(reader, 'v', ScopeOf(reader, frame), ScopeKind::Class);
        else
          ReleaseAsReference(reader);
        Go(frame, IsPunct(token, ',') ? Step::VarNextName : Step::TypeRest);
        if (IsPunct(token, ':')) frame.Flags |= TypeStart;
        return false;
      }
      if (IsPunct(token, '=')) {
        // The class's heading again, in another branch of conditional code: the class is
        // declared anew. Or a type declared without its section's keyword.
        if (fresh && frame.Kind == FrameKind::Struct &&
            FoldedHash(HeldText(reader)) == frame.NameHash)
          PopFrame(reader);
        Frame& owner = TopFrame(reader);
        owner.Sect = Section::Type;
        KeepDeclName(reader, HeldText(reader));
        Go(owner, Step::TypeAfterEq);
        return false;
      }
      return NotDeclared(reader, frame);
    }
    case Step::AfterDeclSemi:
      return AfterDeclarationSemicolon(reader, frame, token);
    default:
      return Property(reader, frame, token);
  }
}
