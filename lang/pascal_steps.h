// The parser's own parts, shared by its files: the frame stack, the tests of tokens, and the
// steps of each kind of declaration. A step takes a token in the top frame and returns true
// when the token is to be taken again, by the frame or step it handed over to.
#pragma once

#include <cstdint>
#include <string_view>

#include "lang/pascal_hand_on.h"
#include "lang/pascal_parser.h"
#include "lang/pascal_reader.h"

// The frames.
inline Frame& TopFrame(PascalReader& reader) {
  return reader.Parser.Frames[reader.Parser.Count - 1];
}
// Pushes a frame of Kind inheriting the top's NoTags; false (and nothing until a part's
// keyword) when the stack is full.
bool PushFrame(PascalReader& reader, FrameKind kind, uint8_t flags);
// Pushes a frame whose members are scoped by the top frame's scope and Name; without a name,
// by no scope.
bool PushScoped(PascalReader& reader, FrameKind kind, uint8_t flags, std::string_view name);
void PopFrame(PascalReader& reader);
// Back to the file's level: a part's keyword, or a routine named with its class.
void PopAll(PascalReader& reader);
std::string_view ScopeOf(const PascalReader& reader, const Frame& frame);
inline ScopeKind ScopeKindOf(const Frame& frame) {
  return frame.Kind == FrameKind::Enum ? ScopeKind::Enum : ScopeKind::Class;
}
inline bool CanTag(const Frame& frame) { return (frame.Flags & NoTags) == 0; }
inline bool InStruct(const Frame& frame) {
  return frame.Kind == FrameKind::Struct || frame.Kind == FrameKind::Variant;
}
inline void Go(Frame& frame, Step step) {
  frame.At = step;
  frame.Depth = 0;
  frame.Flags &= static_cast<uint8_t>(~(TypeStart | AfterColon));
}
// A name's hash with its ASCII letters folded: a routine or type told again by its name.
inline uint32_t FoldedHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    hash = (hash ^ static_cast<unsigned char>(folded)) * 16777619u;
  }
  return hash;
}
// Keeps Name as the last declared one.
void KeepDeclName(PascalReader& reader, std::string_view name);
inline std::string_view DeclName(const PascalReader& reader) {
  return std::string_view(reader.Parser.DeclName, reader.Parser.DeclSize);
}

// The tokens.
inline bool IsWord(const PascalToken& token, Key word) {
  return token.Kind == TokenKind::Name && token.Word == word;
}
// A name that may be declared: no reserved word (a modifier is a name here).
inline bool IsIdent(const PascalToken& token) {
  return token.Kind == TokenKind::Name && !HasRole(token.Word, Reserved);
}
inline bool IsRoutineWord(Key word) {
  return word == Key::Procedure || word == Key::Function || word == Key::Constructor ||
         word == Key::Destructor || word == Key::Operator;
}
// A word FPC reserves only in some of its modes, a name in the others: "procedure generic;",
// "function out(): T;" of Java's units, "function objcclass(...)".
inline bool IsModeWord(const PascalToken& token) {
  if (token.Kind != TokenKind::Name) return false;
  switch (token.Word) {
    case Key::Generic: case Key::Specialize: case Key::Objcclass: case Key::Objcprotocol:
    case Key::Objccategory: case Key::Cppclass: case Key::Out: case Key::Bitpacked:
      return true;
    default:
      return false;
  }
}
// The words that never stand inside parentheses or brackets first on a line: parentheses
// still open there were left so by text that is no Pascal, or by conditional code.
inline bool ClosesNesting(Key word) {
  return IsRoutineWord(word) || word == Key::Class || word == Key::Property ||
         word == Key::Begin || word == Key::End || word == Key::Type ||
         word == Key::Implementation;
}
// Whether Token, at the outermost level of a declaration, begins the next one: the last lacked
// its ';'. After ':', '=' or "of" a procedure's keyword begins a procedural type instead.
bool EndsDeclaration(const Frame& frame, const PascalToken& token);
inline std::string_view TextOf(const PascalToken& token) {
  return std::string_view(token.Text, token.Size);
}

// The steps, by the kind of declaration they read.
bool DeclarationStep(PascalReader& reader, const PascalToken& token);  // pascal_declarations.cpp
bool TypeStep(PascalReader& reader, const PascalToken& token);         // pascal_types.cpp
bool RoutineStep(PascalReader& reader, const PascalToken& token);      // pascal_routines.cpp
// A routine's header begins with Word in the top frame.
void StartHeader(PascalReader& reader, Key word);
