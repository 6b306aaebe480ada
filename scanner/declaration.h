// A declaration: what the recognizer finds in a source line, what a reader hands the run, what
// the declaration list keeps and what the report writes, in one form. Every field is bytes, so
// that it needs no alignment and a slot of the list holds exactly one; a field added here is
// read where it is used, and nothing in between changes.
#pragma once

#include <cstdint>
#include <cstring>

#include "textutil/bounded_string.h"

// A declared name as the report has room for it: its first 20 characters, letter case kept.
using DeclName = BoundedString<20>;

struct Declaration {
  char Kind = 0;  // 'F' for function and func, 'P' for procedure and proc; never 0, which
                  // marks a source's record in the list
  DeclName Name;
  unsigned char Line[8] = {};    // the line number in its source, in the host's byte order
  unsigned char Source[4] = {};  // the list's slot of its source's record, once kept
};
static_assert(sizeof(Declaration) == 34, "a slot of the list is one declaration");

inline uint64_t LineOf(const Declaration& decl) {
  uint64_t line;
  std::memcpy(&line, decl.Line, sizeof line);
  return line;
}
inline void SetLine(Declaration& decl, uint64_t line) {
  std::memcpy(decl.Line, &line, sizeof line);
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
