// The declaration recognizer: turns the tabs of a source line into spaces and takes its first
// word as the keyword and, for a declaration, its second word as the declared name.
#include "scanner/recognizer.h"

#include <array>

#include "textutil/case_fold.h"
#include "textutil/text_routines.h"

namespace {

bool IsKeyword(std::string_view word) {
  return word == "function" || word == "func" || word == "procedure" || word == "proc";
}

// NameDelims as a table: one load a character in the scan of the name.
constexpr std::array<bool, 256> NameDelimTable = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsMember(NameDelims, static_cast<unsigned char>(c));
  return table;
}();

bool IsNameDelim(char c) { return NameDelimTable[static_cast<unsigned char>(c)]; }

}  // namespace

void ParseLine(ParsedLine& parsed) {
  // This is ExpandTabs(Line, 1) stored back into Line: with tab size 1 each tab becomes one
  // space and nothing moves, so the line is rewritten where it stands instead of copied.
  char* chars = parsed.Line.Chars;
  const int length = parsed.Line.Length;
  for (int i = 0; i < length; ++i) {
    chars[i] = chars[i] == '\t' ? ' ' : chars[i];  // an unconditional store lets this vectorize
  }

  // NthWord(1, Line, KeywordDelims) cut to 20 and folded, taken where it stands: the first run
  // of characters other than the space.
  const char* p = chars;
  const char* const end = chars + length;
  while (p != end && *p == ' ') ++p;
  const char* const word = p;
  while (p != end && *p != ' ') ++p;
  const size_t wordLength = static_cast<size_t>(p - word);
  parsed.Keyword.Length = static_cast<uint8_t>(wordLength < 20 ? wordLength : 20);
  LowerCaseInto(word, parsed.Keyword.Length, parsed.Keyword.Chars);

  // Name is meaningful only when IsDeclaration holds: nothing reads the name of a line that
  // declares nothing, so it is taken only then; for every other line it is left empty.
  if (!IsKeyword(parsed.Keyword)) {
    parsed.Name.Clear();
    return;
  }
  // NthWord(2, Line, NameDelims) cut to 20. Under those delimiters the first word is the
  // keyword again: only spaces stand before it, and a keyword is letters alone, so it ends
  // where the first word ended. The name is the next run of characters that are none of them.
  while (p != end && IsNameDelim(*p)) ++p;
  const char* const name = p;
  while (p != end && !IsNameDelim(*p)) ++p;
  parsed.Name = CutTo<DeclName::Capacity>(std::string_view(name, static_cast<size_t>(p - name)));
}

bool IsDeclaration(const ParsedLine& parsed) { return IsKeyword(parsed.Keyword); }

char KindLetter(const ParsedLine& parsed) {
  return !parsed.Keyword.Empty() && parsed.Keyword.At(1) == 'f' ? 'F' : 'P';
}
