// The types' steps: a type declaration's name and kind (class, object, interface, record,
// enumeration, any other), what a type expression declares inside it (records, enumerations),
// a class's heading up to its members, a record's variant part, an enumeration's names.
#include "lang/pascal_steps.h"

namespace {

// The words after "=" that lead to the step TypeClassWord. "record" is left out: it has a step of
// its own, since only "record helper" has a heading like a class's.
bool IsClassLike(Key word) {
  switch (word) {
    case Key::Class: case Key::Object: case Key::Interface: case Key::Dispinterface:
    case Key::Objcclass: case Key::Objcprotocol: case Key::Objccategory: case Key::Cppclass:
      return true;
    default:
      return false;
  }
}

// The held type name is a tag of Kind, in the top frame's scope.
void TypeTag(PascalReader& reader, char kind) {
  Frame& frame = TopFrame(reader);
  // Both branches release the held name, so none is left over when the next name is held.
  if (CanTag(frame))
    ReleaseAsTag(reader, kind, ScopeOf(reader, frame), ScopeKind::Class);
  else
    ReleaseAsReference(reader);
}

// A class's or record's body follows the held type name, a tag of Kind.
void OpenStruct(PascalReader& reader, char kind, bool record, Step first) {
  // The tag comes first because its scope is that of the top frame: once PushScoped has put the
  // body's frame on top, the type would be tagged inside itself.
  TypeTag(reader, kind);
  Frame& frame = TopFrame(reader);
  // The outer frame is set to go on with the rest of the type before the body is pushed, so that
  // when the body's frame is popped the closing ";" is read by TypeRest.
  Go(frame, Step::TypeRest);
  if (PushScoped(reader, FrameKind::Struct, record ? IsRecord : 0, DeclName(reader))) {
    Frame& body = TopFrame(reader);
    body.At = first;
    body.Flags |= Fresh;
    body.NameHash = FoldedHash(DeclName(reader));
  }
}

// Reads a type expression up to the ";" or the word that ends its declaration. As in the other
// steps here, false means the token is used up, true that the step now set reads it again. Depth
// counts open brackets, and TypeStart marks a place where a type may begin. In "array[0..3] of (A,
// B)" the brackets take Depth to 1 and back to 0, "of" sets TypeStart, and so "(" opens an
// enumeration.
bool TypeRest(PascalReader& reader, Frame& frame, const PascalToken& token) {
  const bool typeStart = (frame.Flags & TypeStart) != 0;
  // The flag holds for one token only: it is cleared before the token is looked at, and set again
  // where another type may begin.
  frame.Flags &= static_cast<uint8_t>(~TypeStart);
  if (token.Kind == TokenKind::Punct) {
    // Two-character punctuation, such as ":=", changes neither the depth nor the step.
    if (token.Size != 1) return false;
    switch (token.Punct[0]) {
      case '(':
        if (typeStart && frame.Depth == 0) {
          PushScoped(reader, FrameKind::Enum, 0, {});  // an enumeration without a name of its own
          TopFrame(reader).At = Step::EnumItem;
        } else {
          ++frame.Depth;
        }
        return false;
      case '[':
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
        // A ";" within brackets parts parameters, as in "procedure(A: Byte; B: Byte)", and does
        // not end the declaration.
        if (frame.Depth == 0) Go(frame, Step::AfterDeclSemi);
        return false;
      case '=':
        if (frame.Depth == 0) Go(frame, Step::Expr);  // an initial value
        return false;
      case ':':
        // Outside brackets another type follows the colon, such as the result of "function(A:
        // Byte): Byte".
        if (frame.Depth == 0) frame.Flags |= TypeStart;
        return false;
      default:
        return false;
    }
  }
  if (token.Kind != TokenKind::Name) return false;
  const Key word = token.Word;
  // A word that closes nesting, first on its line, shows that a bracket was left open. Without
  // this reset the rest of the source would be read as if inside it.
  if (frame.Depth > 0 && token.LineFirst && ClosesNesting(word)) frame.Depth = 0;
  if (word == Key::Record && frame.Depth == 0) {
    // A record within a type expression, as in "array of record", makes no type tag; its scope
    // takes the declaration's name. This frame stays in TypeRest for what follows the record.
    if (PushScoped(reader, FrameKind::Struct, IsRecord, DeclName(reader)))
      TopFrame(reader).At = Step::AtDecl;
    return false;
  }
  // Tested before the end of the declaration: where a type may begin, the word starts a procedural
  // type, while elsewhere it goes on to the tests below.
  if ((word == Key::Procedure || word == Key::Function) && typeStart) {
    frame.Flags |= ProcType;
    return false;
  }
  // "end" stops the type at whatever depth; other words that end a declaration do so only outside
  // brackets.
  if (word == Key::End || (frame.Depth == 0 && EndsDeclaration(frame, token))) {
    // The token is not part of this type, so the flag cleared for it is put back before it is read
    // again.
    if (typeStart) frame.Flags |= TypeStart;
    Go(frame, Step::AtDecl);
    return true;
  }
  if (word == Key::Of) {
    frame.Flags |= TypeStart;
    return false;
  }
  // After a type such words are modifiers, not names to refer to. Where a type may begin they can
  // still be a type's name, so they go on to the test for an identifier.
  if (frame.Depth == 0 && HasRole(word, HintWord | CallWord) && !typeStart) return false;
  if (word == Key::Absolute) return false;
  if (IsIdent(token)) HandOnReference(reader, token);
  return false;
}

// Reads a record's variant part: the tag field or its type, "of", then the labels with their
// fields. In "case Kind: Byte of" the name Kind is held until the ":" shows it to be a field; in
// "case Byte of" the "of" shows that it was the type. The steps run CaseTag, CaseAfterName,
// CaseType, VariantLabels.
bool Variant(PascalReader& reader, Frame& frame, const PascalToken& token) {
  switch (frame.At) {
    case Step::CaseTag:
      if (IsIdent(token)) {
        HoldName(reader, token);
        Go(frame, Step::CaseAfterName);
        return false;
      }
      Go(frame, Step::CaseType);
      return true;
    case Step::CaseAfterName:
      if (IsPunct(token, ':')) {
        if (CanTag(frame))
          ReleaseAsTag(reader, 'v', ScopeOf(reader, frame), ScopeKind::Class);
        else
          ReleaseAsReference(reader);
        Go(frame, Step::CaseType);
        return false;
      }
      ReleaseAsReference(reader);  // the variant's type, without a tag field
      Go(frame, Step::CaseType);
      return true;
    case Step::CaseType:
      if (IsWord(token, Key::Of)) {
        Go(frame, Step::VariantLabels);
        return false;
      }
      // A variant part without its "of" ends with the record, so that the search for "of" does not
      // run on into later declarations.
      if (IsWord(token, Key::End)) {
        Go(frame, Step::AtDecl);
        return true;
      }
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
    default:  // VariantLabels: "0, 1:" then the fields in parentheses
      if (token.Kind == TokenKind::Punct && token.Size == 1) {
        const char c = token.Punct[0];
        // Only a "(" straight after the label's ":" opens the fields. In "(1+2): (X: Byte)" the
        // first "(" takes Depth to 1 and its ")" back to 0, ":" sets AfterColon, and the second
        // "(" pushes a frame for the fields.
        const bool afterColon = (frame.Flags & AfterColon) != 0;
        frame.Flags &= static_cast<uint8_t>(~AfterColon);
        if (c == ':' && frame.Depth == 0) {
          frame.Flags |= AfterColon;
        } else if (c == '(' && afterColon) {
          if (PushFrame(reader, FrameKind::Variant, IsRecord)) TopFrame(reader).At = Step::AtDecl;
        } else if (c == '(') {
          ++frame.Depth;
        } else if (c == ')') {
          if (frame.Depth > 0) {
            // This variant part lies in the field list of another one, and the ")" closes that
            // list, so AtDecl reads it again.
            --frame.Depth;
          } else if (frame.Kind == FrameKind::Variant) {
            Go(frame, Step::AtDecl);
            return true;
          }
        }
        return false;
      }
      frame.Flags &= static_cast<uint8_t>(~AfterColon);
      if (IsWord(token, Key::End)) {
        Go(frame, Step::AtDecl);
        return true;
      }
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
  }
}

// Reads what stands between the class word and the first member. Names in brackets are handed on
// as references, and the side steps for "external" and "for" return to StructHeader at the first
// token they cannot use, which is then read again there. The first token that is no part of the
// heading goes to AtDecl.
bool StructHeading(PascalReader& reader, Frame& frame, const PascalToken& token) {
  switch (frame.At) {
    case Step::StructName:  // "external name 'NSObject'"
      frame.At = Step::StructHeader;
      if (token.Kind == TokenKind::Literal) return false;
      return true;
    case Step::StructFor:
      // StructFor and StructForDot take turns over a dotted name: "for Classes.TStrings" hands on
      // Classes, returns here at the ".", and hands on TStrings.
      if (token.Kind == TokenKind::Name && !HasRole(token.Word, Reserved)) {
        HandOnReference(reader, token);
        frame.At = Step::StructForDot;
        return false;
      }
      if (IsWord(token, Key::Specialize)) return false;
      frame.At = Step::StructHeader;
      return true;
    case Step::StructExternal:  // "external 'java.lang' name 'StringBuffer'"
      if (token.Kind == TokenKind::Literal) return false;
      frame.At = IsWord(token, Key::Name) ? Step::StructName : Step::StructHeader;
      // "name" is used up, as StructName waits for the literal after it; any other token is read
      // again as part of the heading.
      return frame.At == Step::StructHeader;
    case Step::StructForDot:
      if (IsPunct(token, '.')) {
        frame.At = Step::StructFor;
        return false;
      }
      frame.At = Step::StructHeader;
      return true;
    default:  // StructHeader: parents, helper's type, modifiers, a GUID, before the members
      break;
  }
  if (token.Kind == TokenKind::Punct && token.Size == 1) {
    const char c = token.Punct[0];
    // Round and square brackets share one count, so parents and a GUID are both passed over until
    // Depth is 0 again.
    if (c == '(' || c == '[') {
      ++frame.Depth;
      return false;
    }
    if ((c == ')' || c == ']') && frame.Depth > 0) {
      --frame.Depth;
      return false;
    }
    if (c == ';' && frame.Depth == 0) {  // "class(TParent);": a class without members
      // The body's frame goes, and the frame below, which OpenStruct left in TypeRest, reads the
      // ";" as the end of the declaration.
      PopFrame(reader);
      return true;
    }
  }
  if (frame.Depth > 0) {
    if (IsIdent(token)) HandOnReference(reader, token);
    return false;
  }
  if (token.Kind == TokenKind::Literal) return false;
  if (IsWord(token, Key::External)) {
    frame.At = Step::StructExternal;
    return false;
  }
  if (token.Kind == TokenKind::Name && HasRole(token.Word, ClassWord)) return false;
  if (IsWord(token, Key::For)) {
    frame.At = Step::StructFor;
    return false;
  }
  Go(frame, Step::AtDecl);
  return true;
}

// Reads an enumeration's names after its "(". EnumItem waits for a name, EnumAfterItem for what
// follows it, and EnumValue passes over a value up to the next "," outside brackets. The closing
// ")" is used up, while a token that breaks the enumeration off is left to the frame below.
bool Enumeration(PascalReader& reader, Frame& frame, const PascalToken& token) {
  if (token.Kind == TokenKind::Name &&
      (IsWord(token, Key::End) || EndsDeclaration(frame, token))) {
    PopFrame(reader);  // an enumeration never closed
    return true;
  }
  // Tested before the steps, so that a ";" ends the enumeration even when a bracket in a value was
  // never closed.
  if (IsPunct(token, ';')) {
    PopFrame(reader);
    return true;
  }
  switch (frame.At) {
    case Step::EnumItem:
      if (IsIdent(token)) {
        if (CanTag(frame))
          HandOnTag(reader, token, 'e', ScopeOf(reader, frame), ScopeKind::Enum);
        else
          HandOnReference(reader, token);
        frame.At = Step::EnumAfterItem;
        return false;
      }
      // An empty list, or a "," before the ")", ends here.
      if (IsPunct(token, ')')) {
        PopFrame(reader);
        return false;
      }
      // EnumAfterItem uses up whatever it is given, so handing it the token cannot go round in a
      // loop.
      frame.At = Step::EnumAfterItem;
      return true;
    case Step::EnumAfterItem:
      if (IsPunct(token, ',')) {
        frame.At = Step::EnumItem;
      } else if (IsPunct(token, ')')) {
        PopFrame(reader);
      } else if (IsPunct(token, '=') || (token.Kind == TokenKind::Punct && token.Size == 2 &&
                                         token.Punct[0] == ':' && token.Punct[1] == '=')) {
        Go(frame, Step::EnumValue);
      } else if (IsIdent(token)) {
        HandOnReference(reader, token);
      }
      return false;
    default:  // EnumValue
      if (token.Kind == TokenKind::Punct && token.Size == 1) {
        const char c = token.Punct[0];
        if (c == '(' || c == '[') ++frame.Depth;
        if (c == ']' && frame.Depth > 0) --frame.Depth;
        // In "(A = Ord('x'), B)" the inner "(" takes Depth to 1 and its ")" back to 0, so the ","
        // leads to B and the last ")", met outside a value, closes the list. A ")" at depth 0
        // within a value closes it from here.
        if (c == ')') {
          if (frame.Depth == 0) {
            PopFrame(reader);
            return false;
          }
          --frame.Depth;
        }
        if (c == ',' && frame.Depth == 0) frame.At = Step::EnumItem;
        return false;
      }
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
  }
}

}  // namespace

// Takes one token through the step of the top frame. The type's name stays held until the tokens
// after "=" tell whether it is a tag, and of which kind. Steps not listed fall to Enumeration,
// which in turn reads those it does not list as EnumValue, so a new step needs a case of its own
// here.
bool TypeStep(PascalReader& reader, const PascalToken& token) {
  Frame& frame = TopFrame(reader);
  switch (frame.At) {
    case Step::TypeAfterName:
      if (IsPunct(token, '<')) {
        Go(frame, Step::TypeGeneric);
        // The "<" just read counts as the first open one. In "TMap<K, V> = class" the ">" brings
        // the count to 0 and TypeAfterName then meets the "=".
        frame.Depth = 1;
        return false;
      }
      if (IsPunct(token, '=')) {
        Go(frame, Step::TypeAfterEq);
        return false;
      }
      if (IsIdent(token)) {
        // Two names, each in its branch of conditional code: the last is the type's.
        ReleaseAsReference(reader);
        HoldName(reader, token);
        // The declaration's name must follow the held one, as the scope of the type's body is
        // opened under it.
        if (CanTag(frame)) KeepDeclName(reader, HeldText(reader));
        return false;
      }
      // Without "=" this is no type declaration: the name becomes a reference and the rest is read
      // as an expression.
      ReleaseAsReference(reader);
      Go(frame, Step::Expr);
      return true;
    case Step::TypeGeneric:
      // A generic's parameters: "<T>", "<T: class, constructor>", "<K, V>".
      if (token.Kind == TokenKind::Punct) {
        if (IsPunct(token, '<')) ++frame.Depth;
        // In "TList<T>= class" the characters ">=" come as one token, which closes the parameters
        // and is the "=" as well; hence the step after "=" is next.
        const bool closes = IsPunct(token, '>') ||
                            (token.Size == 2 && token.Punct[0] == '>' && token.Punct[1] == '=');
        if (closes && --frame.Depth == 0) {
          frame.At = token.Size == 2 ? Step::TypeAfterEq : Step::TypeAfterName;
        } else if (IsPunct(token, '=') || IsPunct(token, ';')) {
          // A ";" only parts groups of parameters, as in "<K; V>".
          if (IsPunct(token, ';')) return false;
          frame.At = Step::TypeAfterEq;  // never closed
        }
        return false;
      }
      // These words cannot stand among a generic's parameters, so the list was never closed; the
      // name is given up as a reference and reading goes on with the declarations.
      if (IsWord(token, Key::Begin) || IsWord(token, Key::End) ||
          IsWord(token, Key::Implementation) || IsWord(token, Key::Type) ||
          IsWord(token, Key::Var)) {
        ReleaseAsReference(reader);
        Go(frame, Step::AtDecl);
        return true;
      }
      if (IsIdent(token)) HandOnReference(reader, token);
      return false;
    case Step::TypeAfterEq:
      if (token.Kind == TokenKind::Name) {
        const Key word = token.Word;
        if (word == Key::Packed || word == Key::Bitpacked) return false;
        if (IsClassLike(word)) {
          frame.At = Step::TypeClassWord;
          // Depth serves here as a mark, not as a count of brackets: 1 lets TypeClassWord accept
          // "of", which the other class-like words do not.
          frame.Depth = word == Key::Class ? 1 : 0;  // "class of" is a class's reference type
          return false;
        }
        if (word == Key::Record) {
          frame.At = Step::TypeRecordWord;
          return false;
        }
        if (word == Key::Type) {
          frame.At = Step::TypeTypeWord;
          return false;
        }
        if (word == Key::Procedure || word == Key::Function) {
          TypeTag(reader, 't');
          Go(frame, Step::TypeRest);
          frame.Flags |= ProcType;
          return false;
        }
      }
      if (IsPunct(token, '(')) {
        TypeTag(reader, 't');
        Go(frame, Step::TypeRest);
        // The names get the type's own name as their scope, unlike those of an enumeration inside
        // a type expression, which TypeRest opens with an empty one.
        if (PushScoped(reader, FrameKind::Enum, 0, DeclName(reader)))
          TopFrame(reader).At = Step::EnumItem;
        return false;
      }
      TypeTag(reader, 't');
      Go(frame, Step::TypeRest);
      // TypeRest reads this same token again, so it must know that a type begins with it.
      frame.Flags |= TypeStart;
      return true;
    case Step::TypeClassWord:
      if (IsPunct(token, ';')) {  // a forward declaration
        ReleaseAsReference(reader);
        Go(frame, Step::AfterDeclSemi);
        return false;
      }
      if (IsWord(token, Key::Of) && frame.Depth == 1) {
        TypeTag(reader, 't');
        Go(frame, Step::TypeRest);
        frame.Flags |= TypeStart;
        return false;
      }
      if (IsWord(token, Key::External)) {
        frame.At = Step::TypeClassExternal;
        return false;
      }
      OpenStruct(reader, 'c', false, Step::StructHeader);
      return true;
    case Step::TypeClassExternal:
      // "class external 'java.lang' name 'StringBuffer';" only names a class declared in
      // full further on, as a forward declaration does: no tag, and no members follow.
      if (token.Kind == TokenKind::Literal || IsWord(token, Key::Name)) return false;
      if (IsPunct(token, ';')) {
        ReleaseAsReference(reader);
        Go(frame, Step::AfterDeclSemi);
        return false;
      }
      // Something other than ";" follows the external name, so this is a full declaration, and the
      // token is read again as part of its heading.
      OpenStruct(reader, 'c', false, Step::StructHeader);
      return true;
    case Step::TypeRecordWord:
      // "record helper" has a heading with "for", so it is opened as a class. A plain record has
      // none and starts directly with its members.
      if (IsWord(token, Key::Helper)) {
        OpenStruct(reader, 'c', false, Step::StructHeader);
        return false;
      }
      OpenStruct(reader, 't', true, Step::AtDecl);
      return true;
    case Step::TypeTypeWord:
      // "type helper for" opens a helper, read as a class; any other token begins the type itself,
      // as in "TId = type Integer".
      if (IsWord(token, Key::Helper)) {
        OpenStruct(reader, 'c', false, Step::StructHeader);
        return false;
      }
      TypeTag(reader, 't');
      Go(frame, Step::TypeRest);
      frame.Flags |= TypeStart;
      return true;
    case Step::TypeRest:
      return TypeRest(reader, frame, token);
    case Step::CaseTag: case Step::CaseAfterName: case Step::CaseType: case Step::VariantLabels:
      return Variant(reader, frame, token);
    case Step::StructHeader: case Step::StructFor: case Step::StructForDot:
    case Step::StructExternal: case Step::StructName:
      return StructHeading(reader, frame, token);
    default:
      return Enumeration(reader, frame, token);
  }
}
