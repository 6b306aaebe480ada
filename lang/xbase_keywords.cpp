#include "lang/xbase_keywords.h"

#include <array>
#include <cstddef>

namespace {

struct Keyword {
  std::string_view Word;  // upper case, sorted by first letter
  uint8_t Least;          // the fewest letters it may be cut to
  uint8_t Value;          // an XStart, or clause groups
};

using S = XStart;
constexpr uint8_t V(XStart start) { return static_cast<uint8_t>(start); }

// The first words of statements. Where two share their first letters, the first listed is
// taken: LOCA is LOCAL, CREATE whole begins a class and cut short the standard command.
constexpr Keyword StartWords[] = {
    {"ACCEPT", 4, V(S::Command)},       {"ACCESS", 6, V(S::Message)},
    {"ALWAYS", 4, V(S::Control)},       {"ANNOUNCE", 4, V(S::Declaration)},
    {"APPEND", 4, V(S::Command)},       {"ASSIGN", 6, V(S::Message)},
    {"AVERAGE", 4, V(S::Command)},      {"BEGIN", 4, V(S::ControlClause)},
    {"BREAK", 4, V(S::Control)},        {"CALL", 4, V(S::Command)},
    {"CANCEL", 4, V(S::Command)},       {"CASE", 4, V(S::Control)},
    {"CATCH", 5, V(S::ControlClause)},  {"CLASS", 5, V(S::Class)},
    {"CLASSDATA", 9, V(S::Member)},     {"CLASSMETHOD", 11, V(S::MethodLike)},
    {"CLASSVAR", 8, V(S::Member)},      {"CLEAR", 4, V(S::Command)},
    {"CLOSE", 4, V(S::Command)},        {"CLS", 3, V(S::Command)},
    {"COMMIT", 4, V(S::Command)},       {"CONSTRUCTOR", 11, V(S::MethodLike)},
    {"CONTINUE", 4, V(S::Command)},     {"COPY", 4, V(S::Command)},
    {"COUNT", 4, V(S::Command)},        {"CREATE", 6, V(S::Create)},
    {"CREATE", 4, V(S::Command)},       {"DATA", 4, V(S::Member)},
    {"DECLARE", 4, V(S::Declaration)},  {"DEFAULT", 4, V(S::Command)},
    {"DELEGATE", 8, V(S::MethodLike)},  {"DELETE", 4, V(S::Command)},
    {"DESTRUCTOR", 10, V(S::Destructor)}, {"DIR", 3, V(S::Command)},
    {"DISPLAY", 4, V(S::Command)},      {"DO", 2, V(S::Do)},
    {"DYNAMIC", 7, V(S::Declaration)},  {"EJECT", 4, V(S::Command)},
    {"ELSE", 4, V(S::Control)},         {"ELSEIF", 5, V(S::Control)},
    {"END", 3, V(S::End)},              {"ENDCASE", 4, V(S::Control)},
    {"ENDCLASS", 8, V(S::EndClass)},    {"ENDDO", 4, V(S::Control)},
    {"ENDFOR", 4, V(S::Control)},       {"ENDIF", 4, V(S::Control)},
    {"ENDSEQUENCE", 6, V(S::Control)},  {"ENDSWITCH", 5, V(S::Control)},
    {"ENDTEXT", 7, V(S::Control)},      {"ENDTRY", 6, V(S::Control)},
    {"ENDWITH", 4, V(S::Control)},      {"ERASE", 4, V(S::Command)},
    {"ERROR", 5, V(S::Error)},          {"EXIT", 4, V(S::Exit)},
    {"EXPORT", 6, V(S::Member)},        {"EXPORTED", 8, V(S::ScopeLabel)},
    {"EXTERNAL", 4, V(S::Declaration)}, {"FIELD", 4, V(S::Declaration)},
    {"FINALLY", 7, V(S::Control)},      {"FIND", 4, V(S::Command)},
    {"FOR", 3, V(S::ControlClause)},    {"FRIEND", 6, V(S::Friend)},
    {"FUNCTION", 4, V(S::Function)},    {"GO", 2, V(S::Command)},
    {"GOTO", 4, V(S::Command)},         {"HIDDEN", 6, V(S::Member)},
    {"IF", 2, V(S::Control)},           {"INDEX", 4, V(S::Command)},
    {"INIT", 4, V(S::Init)},            {"INPUT", 4, V(S::Command)},
    {"JOIN", 4, V(S::Command)},         {"KEYBOARD", 4, V(S::Command)},
    {"LABEL", 4, V(S::Command)},        {"LIST", 4, V(S::Command)},
    {"LOCAL", 4, V(S::Declaration)},    {"LOCATE", 4, V(S::Command)},
    {"LOOP", 4, V(S::Control)},         {"MEMVAR", 4, V(S::Declaration)},
    {"MENU", 4, V(S::Command)},         {"MESSAGE", 7, V(S::Message)},
    {"METHOD", 6, V(S::Method)},        {"NEXT", 4, V(S::Control)},
    {"NOTE", 4, V(S::Note)},            {"ON", 2, V(S::On)},
    {"OPERATOR", 8, V(S::Operator)},    {"OTHERWISE", 4, V(S::Control)},
    {"PACK", 4, V(S::Command)},         {"PARAMETERS", 4, V(S::Declaration)},
    {"PRIVATE", 4, V(S::Declaration)},  {"PROCEDURE", 4, V(S::Procedure)},
    {"PROTECT", 7, V(S::Member)},       {"PROTECTED", 9, V(S::ScopeLabel)},
    {"PUBLIC", 4, V(S::Declaration)},   {"QUIT", 4, V(S::Command)},
    {"READ", 4, V(S::Command)},         {"RECALL", 4, V(S::Command)},
    {"RECOVER", 4, V(S::ControlClause)}, {"REINDEX", 4, V(S::Command)},
    {"RELEASE", 4, V(S::Command)},      {"RENAME", 4, V(S::Command)},
    {"REPLACE", 4, V(S::Command)},      {"REPORT", 4, V(S::Command)},
    {"REQUEST", 4, V(S::Declaration)},  {"RESTORE", 4, V(S::Command)},
    {"RETURN", 4, V(S::Control)},       {"RUN", 3, V(S::Command)},
    {"SAVE", 4, V(S::Command)},         {"SEEK", 4, V(S::Command)},
    {"SELECT", 4, V(S::Command)},       {"SET", 3, V(S::Command)},
    {"SKIP", 4, V(S::Command)},         {"SORT", 4, V(S::Command)},
    {"STATIC", 4, V(S::Static)},        {"STORE", 4, V(S::Command)},
    {"SUM", 3, V(S::Command)},          {"SWITCH", 4, V(S::Control)},
    {"SYNC", 4, V(S::Sync)},            {"TEXT", 4, V(S::Text)},
    {"THREAD", 4, V(S::Thread)},        {"TOTAL", 4, V(S::Command)},
    {"TRY", 3, V(S::Control)},          {"TYPE", 4, V(S::Command)},
    {"UNLOCK", 4, V(S::Command)},       {"UPDATE", 4, V(S::Command)},
    {"USE", 3, V(S::Command)},          {"VAR", 3, V(S::Member)},
    {"VISIBLE", 7, V(S::ScopeLabel)},   {"WAIT", 4, V(S::Command)},
    {"WHILE", 4, V(S::Control)},        {"WITH", 4, V(S::ControlClause)},
    {"ZAP", 3, V(S::Command)},          {"_FIELD", 4, V(S::Declaration)},
};

constexpr uint8_t C = ControlWords, M = CommandWords, K = ClassWords;

// The words that are keywords inside a statement, with the statements they belong to: those of
// the standard commands (std.ch), cut to four letters as the preprocessor allows, and those of
// classes (hbclass.ch), whole.
constexpr Keyword ClauseWords[] = {
    {"ADDITIVE", 4, M},  {"ALIAS", 4, M},      {"ALL", 3, M},        {"ALTERNATE", 4, M},
    {"AMERICAN", 4, M},  {"ANSI", 4, M},       {"ARG", 3, K},        {"ARGS", 4, K},
    {"AS", 2, C},        {"ASCENDING", 4, M},  {"ASSIGN", 6, K},     {"AT", 2, M},
    {"AUTOPEN", 4, M},   {"AUTORDER", 4, M},   {"AUTOSHARE", 4, M},  {"BELL", 4, M},
    {"BITMAP", 4, M},    {"BITMAPS", 7, M},    {"BLANK", 4, M},      {"BLOCK", 5, K},
    {"BMPOFF", 4, M},    {"BOTTOM", 4, M},     {"BOX", 3, M},        {"BRITISH", 4, M},
    {"CAPOFF", 4, M},    {"CAPTION", 4, M},    {"CASE", 4, C},       {"CENTER", 4, M},
    {"CENTRE", 4, M},    {"CENTURY", 4, M},    {"CHECKBOX", 4, M},   {"CLASS", 5, K},
    {"CODEPAGE", 4, M},  {"COLOR", 4, M},      {"COLOUR", 4, M},     {"CONFIRM", 4, M},
    {"CONSOLE", 4, M},   {"CONSTRUCTOR", 11, K}, {"CURSOR", 4, M},   {"CUSTOM", 4, M},
    {"DATABASES", 4, M}, {"DATE", 4, M},       {"DBFLOCKSCHEME", 4, M}, {"DECIMALS", 4, M},
    {"DEFAULT", 4, M},   {"DEFERRED", 8, K},   {"DELETED", 7, M},    {"DELIMITED", 4, M},
    {"DELIMITERS", 9, M}, {"DESCEND", 7, C},   {"DESCENDING", 8, M}, {"DESTRUCTOR", 10, K},
    {"DEVICE", 4, M},    {"DIRCASE", 4, M},    {"DIRSEPARATOR", 4, M}, {"DOUBLE", 4, M},
    {"DROPDOWN", 4, M},  {"EACH", 4, C},       {"ECHO", 4, M},       {"EOL", 3, M},
    {"EPOCH", 4, M},     {"ESCAPE", 4, M},     {"EVAL", 4, M},       {"EVENTMASK", 4, M},
    {"EVERY", 4, M},     {"EXACT", 4, M},      {"EXCEPT", 4, M},     {"EXCLUSIVE", 4, M},
    {"EXPORT", 6, K},    {"EXPORTED", 8, K},   {"EXTENDED", 4, M},   {"EXTERN", 6, K},
    {"FIELDS", 4, M},    {"FILE", 4, M},       {"FILECASE", 5, M},   {"FILTER", 4, M},
    {"FIXED", 4, M},     {"FOCUS", 4, M},      {"FOR", 3, C},        {"FORM", 4, M},
    {"FORMAT", 5, M},    {"FRENCH", 4, M},     {"FRIENDLY", 8, K},   {"FROM", 4, M | K},
    {"FUNCTION", 4, M | K}, {"GERMAN", 4, M},  {"GET", 3, M},        {"GETS", 4, M},
    {"GUISEND", 4, M},   {"HANDLER", 7, K},    {"HARDCOMMIT", 4, M}, {"HBV", 3, M},
    {"HEADING", 4, M},   {"HIDDEN", 6, K},     {"IN", 2, C},         {"INDEX", 4, M},
    {"INDEXES", 7, M},   {"INHERIT", 7, K},    {"INIT", 4, K},       {"INLINE", 6, K},
    {"INTENSITY", 4, M}, {"INTO", 4, M},       {"IS", 2, K},         {"ITALIAN", 4, M},
    {"JAPANESE", 4, M},  {"KEY", 3, M},        {"LAST", 4, M},       {"LIKE", 4, M},
    {"LISTBOX", 5, M},   {"LOCAL", 5, K},      {"LOCK", 4, K},       {"LOCKED", 6, K},
    {"MARGIN", 4, M},    {"MBLOCKSIZE", 4, M}, {"MEMOBLOCK", 5, M},  {"MEMORY", 4, M},
    {"MESSAGE", 4, M},   {"METACLASS", 9, K},  {"METHOD", 6, K},     {"MFILEEXT", 4, M},
    {"MODULE", 6, K},    {"MSG", 3, M},        {"NEW", 3, M},        {"NEXT", 4, M},
    {"NOCONSOLE", 4, M}, {"NOEJECT", 4, M},    {"NOOPTIMIZE", 4, M}, {"OBJECT", 4, C},
    {"OFF", 3, M},       {"ON", 2, M},         {"OPERATOR", 8, K},   {"OPTIMIZE", 4, M},
    {"ORDER", 4, M},     {"PATH", 4, M},       {"PERSISTENT", 10, K}, {"PICTURE", 4, M},
    {"PLAIN", 4, M},     {"PRINTER", 4, M},    {"PROCEDURE", 4, M | K}, {"PROMPT", 4, M},
    {"PROPERTY", 8, K},  {"PROTECT", 7, K},    {"PROTECTED", 9, K},  {"PUSHBUTTON", 4, M},
    {"RADIOGROUP", 4, M}, {"RANDOM", 4, M},    {"RANGE", 4, M},      {"READONLY", 4, M | K},
    {"RECORD", 4, M},    {"RELATION", 4, M},   {"REST", 4, M},       {"RO", 2, K},
    {"SAFETY", 4, M},    {"SAMPLE", 4, M},     {"SAY", 3, M},        {"SCOPE", 4, M},
    {"SCOPEBOTTOM", 6, M}, {"SCOPED", 6, M},   {"SCOPETOP", 6, M},   {"SCOREBOARD", 4, M},
    {"SCREEN", 4, M},    {"SCROLLBAR", 4, M},  {"SDF", 3, M},        {"SEND", 4, M},
    {"SEQUENCE", 4, C},  {"SETGET", 6, K},     {"SHARED", 4, M | K}, {"SIZE", 4, M},
    {"SOFTSEEK", 4, M},  {"STATE", 4, M},      {"STATIC", 6, K},     {"STATUS", 5, M},
    {"STEP", 4, C},      {"STRICTREAD", 4, M}, {"STRUCTURE", 4, M},  {"STYLE", 4, M},
    {"SUMMARY", 4, M},   {"SYNC", 4, K},       {"TAG", 3, M},        {"TALK", 4, M},
    {"TBROWSE", 4, M},   {"TEMPORARY", 4, M},  {"TEXTBLOCK", 5, M},  {"TIME", 4, M},
    {"TO", 2, C},        {"TOP", 3, M},        {"TYPE", 4, M | K},   {"TYPEAHEAD", 5, M},
    {"UNIQUE", 4, M},    {"USA", 3, M},        {"USECURRENT", 4, M}, {"USEFILTER", 4, M},
    {"USING", 4, C},     {"VALID", 4, M},      {"VIA", 3, M},        {"VIDEOMODE", 4, M},
    {"VIRTUAL", 7, K},   {"VISIBLE", 7, K},    {"WHEN", 4, M},       {"WHILE", 4, C},
    {"WITH", 4, C},      {"WRAP", 4, M},
};

// The types of Harbour's declarations (the compiler's table), and the short spellings that
// hbclass.ch turns into them.
constexpr Keyword TypeWords[] = {
    {"ANYTYPE", 4, 1},   {"ARRAY", 4, 1},     {"BLOCK", 4, 1},    {"CHARACTER", 4, 1},
    {"CLASS", 4, 1},     {"CODEBLOCK", 4, 1}, {"DATE", 4, 1},     {"DATETIME", 5, 1},
    {"HASH", 4, 1},      {"INT", 3, 1},       {"INTEGER", 7, 1},  {"LOGICAL", 4, 1},
    {"NUM", 3, 1},       {"NUMERIC", 4, 1},   {"OBJECT", 4, 1},   {"POINTER", 4, 1},
    {"STRING", 4, 1},    {"SYMBOL", 4, 1},    {"TIMESTAMP", 4, 1}, {"USUAL", 4, 1},
};

constexpr Keyword AlwaysWords[] = {
    {"IIF", 3, 1}, {"NIL", 3, 1}, {"QSELF", 5, 1}, {"SELF", 4, 1},
};

constexpr Keyword DotWords[] = {
    {"AND", 3, 1}, {"F", 1, 1}, {"N", 1, 1}, {"NOT", 3, 1},
    {"OR", 2, 1},  {"T", 1, 1}, {"Y", 1, 1},
};

// A table's words by their first letter: where each letter's run begins and ends.
struct Runs {
  std::array<uint8_t, 27> Begin{};
  std::array<uint8_t, 27> End{};
  bool Sorted = true;  // each letter's words stand together
};

constexpr size_t Slot(char c) { return c == '_' ? 26 : static_cast<size_t>(c - 'A'); }

template <size_t N>
constexpr Runs RunsOf(const Keyword (&table)[N]) {
  static_assert(N < 256);
  Runs runs;
  for (size_t i = 0; i < N; ++i) {
    const size_t slot = Slot(table[i].Word[0]);
    if (runs.End[slot] != 0 && runs.End[slot] != i) runs.Sorted = false;
    if (runs.End[slot] == 0) runs.Begin[slot] = static_cast<uint8_t>(i);
    runs.End[slot] = static_cast<uint8_t>(i + 1);
  }
  return runs;
}

constexpr Runs StartRuns = RunsOf(StartWords);
constexpr Runs ClauseRuns = RunsOf(ClauseWords);
constexpr Runs TypeRuns = RunsOf(TypeWords);
constexpr Runs AlwaysRuns = RunsOf(AlwaysWords);
constexpr Runs DotRuns = RunsOf(DotWords);
static_assert(StartRuns.Sorted && ClauseRuns.Sorted && TypeRuns.Sorted && AlwaysRuns.Sorted &&
              DotRuns.Sorted);

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The entry of Table that Word is, whole or cut short, or null.
template <size_t N>
const Keyword* Find(const Keyword (&table)[N], const Runs& runs, std::string_view word) {
  if (word.empty() || word.size() > MaxKeyword) return nullptr;
  char folded[MaxKeyword];
  for (size_t i = 0; i < word.size(); ++i) folded[i] = Upper(word[i]);
  const char first = folded[0];
  if (first != '_' && (first < 'A' || first > 'Z')) return nullptr;
  const size_t slot = Slot(first);
  const std::string_view w(folded, word.size());
  for (size_t i = runs.Begin[slot]; i < runs.End[slot]; ++i) {
    const Keyword& k = table[i];
    if (w.size() >= k.Least && w.size() <= k.Word.size() && k.Word.compare(0, w.size(), w) == 0)
      return &k;
  }
  return nullptr;
}

}  // namespace

XStart StartWordOf(std::string_view word) {
  const Keyword* k = Find(StartWords, StartRuns, word);
  return k == nullptr ? XStart::None : static_cast<XStart>(k->Value);
}

uint8_t ClauseGroupsOf(std::string_view word) {
  const Keyword* k = Find(ClauseWords, ClauseRuns, word);
  return k == nullptr ? 0 : k->Value;
}

bool IsTypeWord(std::string_view word) { return Find(TypeWords, TypeRuns, word) != nullptr; }

bool IsAlwaysKeyword(std::string_view word) {
  return Find(AlwaysWords, AlwaysRuns, word) != nullptr;
}

bool IsDotWord(std::string_view word) { return Find(DotWords, DotRuns, word) != nullptr; }

bool IsWord(std::string_view word, std::string_view keyword) {
  return IsWordCut(word, keyword, keyword.size());
}

bool IsWordCut(std::string_view word, std::string_view keyword, size_t least) {
  if (word.size() < least || word.size() > keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(word[i]) != keyword[i]) return false;
  return true;
}
