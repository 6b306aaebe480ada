// The declaration recognizer: turns the tabs of a source line into spaces and takes its first
// word as the keyword and, for a declaration, its second word as the declared name.
#include "scanner/recognizer.h"

#include "textutil/case_fold.h"
#include "textutil/text_routines.h"

namespace {

bool IsKeyword(std::string_view word) {
  return word == "function" || word == "func" || word == "procedure" || word == "proc";
}

}  // namespace

void ParseLine(ParsedLine& parsed) {
  // This is ExpandTabs(Line, 1) stored back into Line: with tab size 1 each tab becomes one
  // space and nothing moves, so the line is rewritten where it stands instead of copied.
  char* chars = parsed.Line.Chars;
  const int length = parsed.Line.Length;
  for (int i = 0; i < length; ++i) {
    chars[i] = chars[i] == '\t' ? ' ' : chars[i];  // an unconditional store lets this vectorize
  }

  parsed.Keyword.Assign(NthWord(1, parsed.Line, KeywordDelims));
  LowerCaseInto(parsed.Keyword.Chars, parsed.Keyword.Length, parsed.Keyword.Chars);

  // DeclName is meaningful only when IsDeclaration holds: nothing reads the name of a line that
  // declares nothing. So the second word, a scan of its own over the line, is taken only after
  // the folded keyword has shown a declaration; for every other line DeclName is left empty.
  // The two words are independent of each other, so folding the keyword first changes neither.
  if (IsKeyword(parsed.Keyword)) {
    parsed.DeclName.Assign(NthWord(2, parsed.Line, NameDelims));
  } else {
    parsed.DeclName.Clear();
  }
}

bool IsDeclaration(const ParsedLine& parsed) { return IsKeyword(parsed.Keyword); }

char KindLetter(const ParsedLine& parsed) {
  return !parsed.Keyword.Empty() && parsed.Keyword.At(1) == 'f' ? 'F' : 'P';
}
