// A declaration: what the recognizer finds in a source line, what a reader hands the run, what
// the declaration list keeps and what the report or the tags file writes, in one form. Every
// field is bytes, so that it needs no alignment and a slot of the list holds exactly one; a
// field added here is read where it is used, and nothing in between changes.
//
// A name of up to 20 characters is held in the declaration itself. A longer one, a tag's class,
// and the head of a tag's line where an output wants it, are far text: the declaration holds their address and lengths, and whoever keeps the
// declaration (a reader's chunk, the list) copies the text into its own memory and points the
// declaration there.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "textutil/bounded_string.h"

// A declared name as the report has room for it: its first 20 characters, letter case kept.
using DeclName = BoundedString<20>;

struct Declaration {
  // The report's 'F' (function, func) or 'P' (procedure, proc); the tags file's 'f', 'p', 'm'
  // (a method) or 'c' (a class). Never 0, which marks a source's record in the list.
  char Kind = 0;
  // Inline, or far: Length is FarName and Chars hold the text's address and the lengths of
  // the name and the class after it.
  DeclName Name;
  unsigned char Line[7] = {};  // the line number in its source: 56 bits, little-endian
  unsigned char Flags = 0;
  unsigned char Source[4] = {};  // the list's slot of its source's record, once kept
};
static_assert(sizeof(Declaration) == 34, "a slot of the list is one declaration");

// The declaration is its file's own (a Clipper STATIC routine): the tags file's "file:".
inline constexpr unsigned char FileScope = 1;
// Its scope is an enumeration it is a value of (the tags file's "enum:"), not a class.
inline constexpr unsigned char EnumScope = 2;
// The language whose reader found it (lang/language.h), in two bits: Lines (0) for a tag of
// the rules of a single line and for every entry of the report.
inline constexpr unsigned LanguageShift = 2;
inline constexpr unsigned char LanguageBits = 3 << LanguageShift;

inline constexpr uint8_t FarName = 255;  // no inline name is that long

inline uint64_t LineOf(const Declaration& decl) {
  uint64_t line = 0;
  for (int i = 6; i >= 0; --i) line = line << 8 | decl.Line[i];
  return line;
}
// A line number past 2^56 cannot be: its source would hold 72 PB of line ends.
inline void SetLine(Declaration& decl, uint64_t line) {
  for (int i = 0; i < 7; ++i, line >>= 8) decl.Line[i] = static_cast<unsigned char>(line);
}
inline uint32_t SourceOf(const Declaration& decl) {
  uint32_t source;
  std::memcpy(&source, decl.Source, sizeof source);
  return source;
}
inline void SetSource(Declaration& decl, uint32_t source) {
  std::memcpy(decl.Source, &source, sizeof source);
}

inline Declaration MakeDeclaration(char kind, const DeclName& name, uint64_t line) {
  Declaration decl;
  decl.Kind = kind;
  decl.Name = name;
  SetLine(decl, line);
  return decl;
}

inline bool IsFar(const Declaration& decl) { return decl.Name.Length == FarName; }

// The far text of a declaration: the name and, after it, the class.
inline const char* FarTextOf(const Declaration& decl) {
  const char* text;
  std::memcpy(&text, decl.Name.Chars, sizeof text);
  return text;
}
// The far text's parts: the name, a tag's class, and, where an output wants it, the head of the
// tag's line (from its start through the name).
enum FarPart : int { FarNamePart = 0, FarClassPart = 1, FarHeadPart = 2 };
inline const unsigned char* FarFields(const Declaration& decl) {
  return reinterpret_cast<const unsigned char*>(decl.Name.Chars) + sizeof(const char*);
}
inline size_t FarLength(const Declaration& decl, int which) {
  const unsigned char* at = FarFields(decl) + 2 * which;
  return at[0] | size_t{at[1]} << 8;
}
// What the list keeps of a far declaration: its name and class.
inline size_t FarTextSize(const Declaration& decl) {
  return IsFar(decl) ? FarLength(decl, FarNamePart) + FarLength(decl, FarClassPart) : 0;
}
// What a reader hands over with it: the head of its line too.
inline size_t FarCarriedSize(const Declaration& decl) {
  return IsFar(decl) ? FarTextSize(decl) + FarLength(decl, FarHeadPart) : 0;
}
// Where the tag's line starts in its source, carried with the head: 48 bits; NoLineStart where
// the line's number alone is to tell where it is.
inline constexpr uint64_t NoLineStart = (uint64_t{1} << 48) - 1;
inline uint64_t FarLineStart(const Declaration& decl) {
  const unsigned char* at = FarFields(decl) + 6;
  uint64_t offset = 0;
  for (int i = 5; i >= 0; --i) offset = offset << 8 | at[i];
  return offset;
}

// Makes the name, class and head far text at Text, which holds them one after the other, with
// the offset of the head's line.
inline void SetFarText(Declaration& decl, const char* text, size_t name, size_t klass,
                       size_t head = 0, uint64_t lineStart = 0) {
  static_assert(sizeof(const char*) + 12 <= DeclName::Capacity);
  decl.Name.Length = FarName;
  std::memcpy(decl.Name.Chars, &text, sizeof text);
  unsigned char* at = reinterpret_cast<unsigned char*>(decl.Name.Chars) + sizeof text;
  const size_t lengths[3] = {name, klass, head};
  for (size_t length : lengths) {
    *at++ = static_cast<unsigned char>(length);
    *at++ = static_cast<unsigned char>(length >> 8);
  }
  for (int i = 0; i < 6; ++i, lineStart >>= 8) *at++ = static_cast<unsigned char>(lineStart);
}
// Points a far declaration at a copy of its text, head included.
inline void MoveFarText(Declaration& decl, const char* copy) {
  SetFarText(decl, copy, FarLength(decl, FarNamePart), FarLength(decl, FarClassPart),
             FarLength(decl, FarHeadPart), FarLineStart(decl));
}
// Points it at a copy of its name and class alone, as the list keeps it.
inline void KeepFarText(Declaration& decl, const char* copy) {
  SetFarText(decl, copy, FarLength(decl, FarNamePart), FarLength(decl, FarClassPart));
}

inline std::string_view NameOf(const Declaration& decl) {
  if (!IsFar(decl)) return decl.Name.View();
  return std::string_view(FarTextOf(decl), FarLength(decl, 0));
}
// A method's class, or nothing.
inline std::string_view ClassOf(const Declaration& decl) {
  if (!IsFar(decl)) return {};
  return std::string_view(FarTextOf(decl) + FarLength(decl, 0), FarLength(decl, 1));
}
// The head of a tag's line, where it was carried; empty where not.
inline std::string_view HeadOf(const Declaration& decl) {
  if (!IsFar(decl)) return {};
  return std::string_view(FarTextOf(decl) + FarTextSize(decl), FarLength(decl, FarHeadPart));
}
