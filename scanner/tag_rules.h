// The tags file's rules: which lines declare a routine or a class for an editor to jump to.
// Wider than the report's first-word rule, as today's Clipper, Harbour and Pascal code
// declares: qualified routines (STATIC, INIT, EXIT, Pascal's class methods), constructors and
// destructors, and in a .prg source its methods and classes; the name is kept whole. Words are
// separated by spaces (a tab is one once the line is expanded); keywords match in any letter
// case.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text_file.h"
#include "scanner/declaration.h"
#include "scanner/recognizer.h"

// The words that begin a tag's line, one table for the rules and for the quick pass over the
// lines that cannot be tags: a keyword added here is seen by both.
enum class TagWord : uint8_t {
  Other, Function, Procedure, Structor, Static, Init, Exit, Class, Create, Method
};
struct TagKeyword {
  std::string_view Word;  // in small letters; any letter case matches
  TagWord Is;
  bool PrgOnly;           // a keyword of .prg sources alone
};
inline constexpr TagKeyword TagKeywords[] = {
    {"function", TagWord::Function, false},     {"func", TagWord::Function, false},
    {"procedure", TagWord::Procedure, false},   {"proc", TagWord::Procedure, false},
    {"constructor", TagWord::Structor, false},  {"destructor", TagWord::Structor, false},
    {"static", TagWord::Static, false},         {"init", TagWord::Init, false},
    {"exit", TagWord::Exit, false},             {"class", TagWord::Class, false},
    {"create", TagWord::Create, true},          {"method", TagWord::Method, true},
};

// The first characters of the lines that may be tags, for the quick pass over the rest.
constexpr LeadTable TagLeadsOf(bool prg) {
  LeadTable leads{};
  AddBlanks(leads);
  for (const TagKeyword& keyword : TagKeywords)
    if (prg || !keyword.PrgOnly) AddLead(leads, keyword.Word);
  return leads;
}
inline constexpr LeadTable TagLeads = TagLeadsOf(false);
inline constexpr LeadTable PrgTagLeads = TagLeadsOf(true);

// The keyword Word is, in any letter case, or Other.
TagWord KeywordOf(std::string_view word);

// Whether a source's name ends in ".prg", in any letter case: its METHOD and CLASS lines count.
bool IsPrgName(std::string_view name);

// A tag as found in a line: views of the line's text.
struct TagFound {
  char Kind = 0;  // 'f', 'p', 'm' or 'c'
  bool FileScope = false;
  std::string_view Name;
  std::string_view Class;  // a method's "CLASS X", or empty
};

// The tag that Line declares, when it declares one; a tab in it is a space.
bool FindTag(std::string_view line, bool prg, TagFound& tag);

// When Parsed's line declares a tag, makes its declaration at Line: the name inline when it
// fits, or as far text in Parsed, good until the next line. With Heads, the head of the line
// (from its start through the name) and LineStart, the line's offset in its source, go with it.
bool ParseTagLine(ParsedLine& parsed, bool prg, uint64_t line, Declaration& decl,
                  bool heads = false, uint64_t lineStart = 0);
