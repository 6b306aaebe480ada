/*
 * Looks words up in fixed lists of xBase keywords, in any letter case and, where an entry allows
 * it, cut short. At compile time TableOf orders each list by first two letters, and Find then
 * compares a word only with the entries that share its two, several letters at once. Most public
 * functions turn the entry found, or null, into their answer. MayBeginTag looks at the first two
 * letters alone, as a quick test before a full lookup, and IsWord and IsWordCut compare with a
 * keyword the caller gives, without the lists.
 */
#include "lang/xbase_keywords.h"

#include <array>
#include <cstddef>

namespace {

// An entry matches a word that has at least Least letters and is a beginning of Word. With
// {"LOCAL", 4}, LOCA and LOCAL match, while LOC is too short and LOCALS too long. Where Least is
// the full length, only the whole word matches.
struct Keyword {
  std::string_view Word;  // upper case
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

// Groups are joined with "|" for a word that belongs to several kinds of statement: FROM is M | K.
constexpr uint8_t C = ControlWords, M = CommandWords, K = ClassWords;

// The words that are keywords inside a statement, with the statements they belong to: those of
// the standard commands (std.ch) and those of classes (hbclass.ch). They are whole: cut short
// they would take names (Cust for CUSTOM) that the commands' rules would not.
constexpr Keyword ClauseWords[] = {
    {"ADDITIVE", 8, M},  {"ALIAS", 5, M},      {"ALL", 3, M},        {"ALTERNATE", 9, M},
    {"AMERICAN", 8, M},  {"ANSI", 4, M},       {"ARG", 3, K},        {"ARGS", 4, K},
    {"AS", 2, C},        {"ASCENDING", 9, M},  {"ASSIGN", 6, K},     {"AT", 2, M},
    {"AUTOPEN", 7, M},   {"AUTORDER", 8, M},   {"AUTOSHARE", 9, M},  {"BELL", 4, M},
    {"BITMAP", 6, M},    {"BITMAPS", 7, M},    {"BLANK", 5, M},      {"BLOCK", 5, K},
    {"BMPOFF", 6, M},    {"BOTTOM", 6, M},     {"BOX", 3, M},        {"BRITISH", 7, M},
    {"CAPOFF", 6, M},    {"CAPTION", 7, M},    {"CASE", 4, C},       {"CENTER", 6, M},
    {"CENTRE", 6, M},    {"CENTURY", 7, M},    {"CHECKBOX", 8, M},   {"CLASS", 5, K},
    {"CODEPAGE", 8, M},  {"COLOR", 5, M},      {"COLOUR", 6, M},     {"CONFIRM", 7, M},
    {"CONSOLE", 7, M},   {"CONSTRUCTOR", 11, K}, {"CURSOR", 6, M},   {"CUSTOM", 6, M},
    {"DATABASES", 9, M}, {"DATE", 4, M},       {"DBFLOCKSCHEME", 13, M}, {"DECIMALS", 8, M},
    {"DEFAULT", 7, M},   {"DEFERRED", 8, K},   {"DELETED", 7, M},    {"DELIMITED", 9, M},
    {"DELIMITERS", 10, M}, {"DESCEND", 7, C},   {"DESCENDING", 10, M}, {"DESTRUCTOR", 10, K},
    {"DEVICE", 6, M},    {"DIRCASE", 7, M},    {"DIRSEPARATOR", 12, M}, {"DOUBLE", 6, M},
    {"DROPDOWN", 8, M},  {"EACH", 4, C},       {"ECHO", 4, M},       {"EOL", 3, M},
    {"EPOCH", 5, M},     {"ESCAPE", 6, M},     {"EVAL", 4, M},       {"EVENTMASK", 9, M},
    {"EVERY", 5, M},     {"EXACT", 5, M},      {"EXCEPT", 6, M},     {"EXCLUSIVE", 9, M},
    {"EXPORT", 6, K},    {"EXPORTED", 8, K},   {"EXTENDED", 8, M},   {"EXTERN", 6, K},
    {"FIELDS", 6, M},    {"FILE", 4, M},       {"FILECASE", 8, M},   {"FILTER", 6, M},
    {"FIXED", 5, M},     {"FOCUS", 5, M},      {"FOR", 3, C},        {"FORM", 4, M},
    {"FORMAT", 6, M},    {"FRENCH", 6, M},     {"FRIENDLY", 8, K},   {"FROM", 4, M | K},
    {"FUNCTION", 8, M | K}, {"GERMAN", 6, M},  {"GET", 3, M},        {"GETS", 4, M},
    {"GUISEND", 7, M},   {"HANDLER", 7, K},    {"HARDCOMMIT", 10, M}, {"HBV", 3, M},
    {"HEADING", 7, M},   {"HIDDEN", 6, K},     {"IN", 2, C},         {"INDEX", 5, M},
    {"INDEXES", 7, M},   {"INHERIT", 7, K},    {"INIT", 4, K},       {"INLINE", 6, K},
    {"INTENSITY", 9, M}, {"INTO", 4, M},       {"IS", 2, K},         {"ITALIAN", 7, M},
    {"JAPANESE", 8, M},  {"KEY", 3, M},        {"LAST", 4, M},       {"LIKE", 4, M},
    {"LISTBOX", 7, M},   {"LOCAL", 5, K},      {"LOCK", 4, K},       {"LOCKED", 6, K},
    {"MARGIN", 6, M},    {"MBLOCKSIZE", 10, M}, {"MEMOBLOCK", 9, M},  {"MEMORY", 6, M},
    {"MESSAGE", 7, M},   {"METACLASS", 9, K},  {"METHOD", 6, K},     {"MFILEEXT", 8, M},
    {"MODULE", 6, K},    {"MSG", 3, M},        {"NEW", 3, M},        {"NEXT", 4, M},
    {"NOCONSOLE", 9, M}, {"NOEJECT", 7, M},    {"NOOPTIMIZE", 10, M}, {"OBJECT", 6, C},
    {"OFF", 3, M},       {"ON", 2, M},         {"OPERATOR", 8, K},   {"OPTIMIZE", 8, M},
    {"ORDER", 5, M},     {"PATH", 4, M},       {"PERSISTENT", 10, K}, {"PICTURE", 7, M},
    {"PLAIN", 5, M},     {"PRINTER", 7, M},    {"PROCEDURE", 9, M | K}, {"PROMPT", 6, M},
    {"PROPERTY", 8, K},  {"PROTECT", 7, K},    {"PROTECTED", 9, K},  {"PUSHBUTTON", 10, M},
    {"RADIOGROUP", 10, M}, {"RANDOM", 6, M},    {"RANGE", 5, M},      {"READONLY", 8, M | K},
    {"RECORD", 6, M},    {"RELATION", 8, M},   {"REST", 4, M},       {"RO", 2, K},
    {"SAFETY", 6, M},    {"SAMPLE", 6, M},     {"SAY", 3, M},        {"SCOPE", 5, M},
    {"SCOPEBOTTOM", 11, M}, {"SCOPED", 6, M},   {"SCOPETOP", 8, M},   {"SCOREBOARD", 10, M},
    {"SCREEN", 6, M},    {"SCROLLBAR", 9, M},  {"SDF", 3, M},        {"SEND", 4, M},
    {"SEQUENCE", 8, C},  {"SETGET", 6, K},     {"SHARED", 6, M | K}, {"SIZE", 4, M},
    {"SOFTSEEK", 8, M},  {"STATE", 5, M},      {"STATIC", 6, K},     {"STATUS", 6, M},
    {"STEP", 4, C},      {"STRICTREAD", 10, M}, {"STRUCTURE", 9, M},  {"STYLE", 5, M},
    {"SUMMARY", 7, M},   {"SYNC", 4, K},       {"TAG", 3, M},        {"TALK", 4, M},
    {"TBROWSE", 7, M},   {"TEMPORARY", 9, M},  {"TEXTBLOCK", 9, M},  {"TIME", 4, M},
    {"TO", 2, C},        {"TOP", 3, M},        {"TYPE", 4, M | K},   {"TYPEAHEAD", 9, M},
    {"UNIQUE", 6, M},    {"USA", 3, M},        {"USECURRENT", 10, M}, {"USEFILTER", 9, M},
    {"USING", 5, C},     {"VALID", 5, M},      {"VIA", 3, M},        {"VIDEOMODE", 9, M},
    {"VIRTUAL", 7, K},   {"VISIBLE", 7, K},    {"WHEN", 4, M},       {"WHILE", 5, C},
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

// For this list, as for TypeWords and DotWords, only being found counts: the Value of 1 is not
// read. Each Least is the full length, so none of these may be cut short.
constexpr Keyword AlwaysWords[] = {
    {"IIF", 3, 1}, {"NIL", 3, 1}, {"QSELF", 5, 1}, {"SELF", 4, 1},
};

// The words written between dots, as in .AND. and .T., listed without them. A word looked up with
// its dots is not found, since "." has no slot.
constexpr Keyword DotWords[] = {
    {"AND", 3, 1}, {"F", 1, 1}, {"N", 1, 1}, {"NOT", 3, 1},
    {"OR", 2, 1},  {"T", 1, 1}, {"Y", 1, 1},
};

// A word's first sixteen letters, folded to upper case, eight to a number: a word is a
// keyword cut short when its packed letters equal the keyword's masked to its length.
struct Packed {
  uint64_t Low = 0;
  uint64_t High = 0;
};

// Folds only the letters a to z, whatever the locale; other bytes pass unchanged.
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Letters past MaxKeyword are dropped, so two longer words could pack alike. Find refuses such
// words before it packs them.
constexpr Packed Pack(std::string_view word) {
  Packed packed;
  for (size_t i = 0; i < word.size() && i < MaxKeyword; ++i) {
    // The cast to unsigned char comes before the widening: where char is signed, a byte above 0x7F
    // would otherwise spread ones over the places of the letters after it.
    const uint64_t byte = static_cast<unsigned char>(Upper(word[i]));
    if (i < 8)
      packed.Low |= byte << (8 * i);
    else
      packed.High |= byte << (8 * (i - 8));
  }
  return packed;
}

// A mask over the lowest bytes: 4 gives 0xFFFFFFFF. From 8 on the answer is written out, since
// shifting a 64-bit number by 64 is undefined.
constexpr uint64_t MaskOf(size_t bytes) {
  return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}

// Where a word's first two letters send it: 27 by 28 runs of a table (a second letter may be
// missing).
constexpr size_t Slot(char c) { return c == '_' ? 26 : static_cast<size_t>(Upper(c) - 'A'); }
// Must hold for a character before Slot is called on it. For a digit, Slot's subtraction would
// wrap round to a huge index.
constexpr bool InSlot(char c) {
  return c == '_' || (Upper(c) >= 'A' && Upper(c) <= 'Z');
}
// The first character has 27 slots, A to Z and "_"; the second has one more, 27, for a word of one
// letter or a second character without a slot.
constexpr size_t Runs = 27 * 28;
// The word must not be empty, and its first character must pass InSlot. "DO" gives 3 * 28 + 14 =
// 98, and "F" alone 5 * 28 + 27 = 167. A keyword cut to two letters or more keeps its run, which
// is why lookup by run finds cut words; no entry with a longer Word has a Least below 2.
constexpr size_t RunOf(std::string_view word) {
  return Slot(word[0]) * 28 + (word.size() < 2 ? 27 : InSlot(word[1]) ? Slot(word[1]) : 27);
}

// A table's words in the order of their first two letters, each with its letters packed.
template <size_t N>
struct Table {
  // A run covers the places from Begin up to, but not including, End in Order. A run without words
  // has 0 in both.
  std::array<uint8_t, Runs> Begin{};
  std::array<uint8_t, Runs> End{};
  std::array<uint8_t, N> Order{};  // the words, in the order of their runs; ties as listed
  std::array<Packed, N> Words{};   // by the words' place in the list
};

template <size_t N>
constexpr Table<N> TableOf(const Keyword (&keywords)[N]) {
  // Places are kept in single bytes, and End can be as large as N, so a list may hold 255 words at
  // most.
  static_assert(N < 256);
  Table<N> table;
  for (size_t i = 0; i < N; ++i) {
    table.Order[i] = static_cast<uint8_t>(i);
    // Packed by place in the list and not moved by the sort, so an index taken from Order serves
    // both for Words and for the list itself.
    table.Words[i] = Pack(keywords[i].Word);
  }
  for (size_t i = 1; i < N; ++i)  // insertion sort: stable, so ties keep the list's order
    for (size_t j = i; j > 0 && RunOf(keywords[table.Order[j - 1]].Word) >
                                    RunOf(keywords[table.Order[j]].Word);
         --j) {
      const uint8_t t = table.Order[j];
      table.Order[j] = table.Order[j - 1];
      table.Order[j - 1] = t;
    }
  // In DotWords, NOT has run 13 * 28 + 14 = 378 and N has 13 * 28 + 27 = 391, so NOT sorts first:
  // Order is 0, 1, 3, 2, 4, 5, 6, and run 378 gets Begin 2 and End 3.
  for (size_t i = 0; i < N; ++i) {
    const size_t run = RunOf(keywords[table.Order[i]].Word);
    // End is still 0 only at the first word of a run, since each word met sets it to at least 1;
    // so Begin is set once and End moves on with each further word.
    if (table.End[run] == 0) table.Begin[run] = static_cast<uint8_t>(i);
    table.End[run] = static_cast<uint8_t>(i + 1);
  }
  return table;
}

// The tables are constants worked out by the compiler, so no lookup can come before they are
// filled. Find must be given a list together with the table made from it.
constexpr auto StartTable = TableOf(StartWords);
constexpr auto ClauseTable = TableOf(ClauseWords);
constexpr auto TypeTable = TableOf(TypeWords);
constexpr auto AlwaysTable = TableOf(AlwaysWords);
constexpr auto DotTable = TableOf(DotWords);

// Whether a statement word of the kind may begin a statement that holds a tag.
constexpr bool Declares(XStart start) {
  switch (start) {
    case XStart::None:
    case XStart::Control:
    case XStart::ControlClause:
    case XStart::Declaration:
    case XStart::Command:
    case XStart::Do:
    case XStart::Thread:
    case XStart::ScopeLabel:
    case XStart::Friend:
    case XStart::Operator:
      return false;
    // A kind not listed above counts as one that may begin a tag. For a new kind this costs at
    // most a needless lookup, where the opposite default could lose tags.
    default:
      return true;
  }
}

// The runs of first two letters that words that may begin a tag's statement have.
constexpr std::array<bool, Runs> DeclaringRuns = [] {
  std::array<bool, Runs> runs{};
  // One declaring word marks its whole run: CONSTRUCTOR marks CO, so COPY and COUNT pass too,
  // though they are commands.
  for (const Keyword& k : StartWords)
    if (Declares(static_cast<XStart>(k.Value))) runs[RunOf(k.Word)] = true;
  return runs;
}();

// The entry of Keywords that Word is, whole or cut short, or null.
template <size_t N>
const Keyword* Find(const Keyword (&keywords)[N], const Table<N>& table, std::string_view word) {
  // RunOf reads the first character without a check and needs one that has a slot, so these tests
  // must come before it.
  if (word.empty() || word.size() > MaxKeyword || !InSlot(word[0])) return nullptr;
  const size_t run = RunOf(word);
  // The loop below would not run for an empty run either; leaving here saves packing a word that
  // cannot match.
  if (table.Begin[run] == table.End[run]) return nullptr;
  const Packed w = Pack(word);
  // The masks cover the letters of the word looked up, not those of the keyword. For "LOCA" the
  // low mask is 0xFFFFFFFF, under which LOCAL packs to the same number. A word of eight letters or
  // fewer has a high mask of 0, so its High, also 0, agrees with any keyword's.
  const uint64_t lowMask = MaskOf(word.size());
  const uint64_t highMask = word.size() > 8 ? MaskOf(word.size() - 8) : 0;
  for (size_t i = table.Begin[run]; i < table.End[run]; ++i) {
    const size_t at = table.Order[i];
    const Keyword& k = keywords[at];
    // Entries are tried in the list's order, and the first that fits is taken. "CREA" passes over
    // the CREATE with Least 6 and stops at the one with Least 4, a command, while "CREATE" stops
    // at the first.
    if (word.size() < k.Least || word.size() > k.Word.size()) continue;
    const Packed& p = table.Words[at];
    if ((p.Low & lowMask) == w.Low && (p.High & highMask) == w.High) return &k;
  }
  return nullptr;
}

}  // namespace

// The kind of statement the word begins, or XStart::None if it is no such keyword. A word cut
// short counts as far as its entry allows.
XStart StartWordOf(std::string_view word) {
  const Keyword* k = Find(StartWords, StartTable, word);
  return k == nullptr ? XStart::None : static_cast<XStart>(k->Value);
}

// No is certain, yes is not: the word may share its first two letters with a declaring keyword and
// be something else, so StartWordOf has to decide. LOCAL gets no, as LOCAL, LOCATE and LOOP are
// the only entries under LO and none of them declares.
bool MayBeginTag(std::string_view word) {
  return !word.empty() && InSlot(word[0]) && DeclaringRuns[RunOf(word)];
}

// The groups of statements in which the word is a keyword, as bits to be tested with "&", or 0 for
// a word that is in none.
uint8_t ClauseGroupsOf(std::string_view word) {
  const Keyword* k = Find(ClauseWords, ClauseTable, word);
  return k == nullptr ? 0 : k->Value;
}

// CHAR is taken for CHARACTER and NUME for NUMERIC, but INTE is no type: it is longer than INT,
// and INTEGER must be whole.
bool IsTypeWord(std::string_view word) { return Find(TypeWords, TypeTable, word) != nullptr; }

bool IsAlwaysKeyword(std::string_view word) {
  return Find(AlwaysWords, AlwaysTable, word) != nullptr;
}

bool IsDotWord(std::string_view word) { return Find(DotWords, DotTable, word) != nullptr; }

// With the keyword's full length as the least, nothing shorter passes.
bool IsWord(std::string_view word, std::string_view keyword) {
  return IsWordCut(word, keyword, keyword.size());
}

// The keyword must be given in upper case, as only the word's letters are folded. "func" with
// FUNCTION and a least of 4 is true, "fun" is false. The length test also keeps the loop within
// the keyword. With a least of 0, an empty word matches.
bool IsWordCut(std::string_view word, std::string_view keyword, size_t least) {
  if (word.size() < least || word.size() > keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(word[i]) != keyword[i]) return false;
  return true;
}
