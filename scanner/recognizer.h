// The declaration recognizer: a source line declares a procedure or function when its first
// word is "function", "func", "procedure" or "proc" in any letter case; its second word is the
// declared name. Nothing but those two words is looked at.
#pragma once

#include "runtime/quiet_lines.h"
#include "runtime/text_file.h"
#include "scanner/declaration.h"
#include "textutil/bounded_string.h"
#include "textutil/char_set.h"

// The first word ends only at a space, so a keyword must be followed by a space or a tab.
inline constexpr CharSet KeywordDelims = MakeCharSet(" ");
// The name ends at a space, an opening parenthesis, a semicolon or a colon (Pascal's
// "function Count: Integer;" declares Count).
inline constexpr CharSet NameDelims = MakeCharSet(" (;:");

// The line being recognized and the two words taken from it.
struct ParsedLine {
  BoundedString<133> Line;     // as read; replaced by its tab-expanded form
  BoundedString<20> Keyword;   // first word, lower-cased, cut to 20 characters
  DeclName Name;               // second word, letter case kept; meaningful only when
                               // IsDeclaration holds
  // The whole name and class of a tag that does not fit a declaration, one after the other, and
  // the head of its line where an output wants it.
  char FarText[3 * decltype(Line)::Capacity];
};

// The first characters of a line for the reader's quick pass over lines that cannot declare:
// blanks (a tab becomes a space when parsed) are passed over, and a keyword starts with one of
// the lead pairs.
inline constexpr LeadTable DeclarationLeads = [] {
  LeadTable leads{};
  AddBlanks(leads);
  AddLead(leads, "function");  // and func
  AddLead(leads, "procedure");  // and proc
  return leads;
}();

// A quick look at a line as read: false when its first word cannot be a keyword, so that the
// line need not be parsed at all (most lines of a source are no declarations).
inline bool MayDeclare(const BoundedString<133>& line, const LeadTable& leads = DeclarationLeads) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line.Chars);
  const unsigned char* end = p + line.Length;
  while (p != end && leads.First[*p] == LeadClass::Blank) ++p;  // a tab becomes a space when parsed
  return end - p >= 2 && leads.First[p[0]] == LeadClass::Lead && IsLeadPair(leads, p[0], p[1]);
}

// Expands the tabs of Line and takes Keyword and Name from it.
void ParseLine(ParsedLine& parsed);

// True when Keyword is exactly one of the four keywords.
bool IsDeclaration(const ParsedLine& parsed);

// 'F' for function and func, 'P' for procedure and proc.
char KindLetter(const ParsedLine& parsed);

// The declaration of a line for which IsDeclaration holds, at Line.
inline Declaration DeclarationOf(const ParsedLine& parsed, uint64_t line) {
  return MakeDeclaration(KindLetter(parsed), parsed.Name, line);
}
