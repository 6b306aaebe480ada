#include "lang/pascal_lexer.h"

#include <array>
#include <bit>
#include <cstring>

#include "lang/pascal_masks.h"
#include "lang/pascal_parser.h"
#include "lang/pascal_reader.h"
#include "lang/pascal_runs.h"

namespace {

using State = PascalLexer::State;

// What a byte begins in code.
enum Class : uint8_t {
  Blank,      // a space, a tab, another control: nothing
  LineEnd,    // CR, LF
  Letter,     // a letter or '_': a name
  Digit,      // a decimal number
  NumberLead, // $ hexadecimal, % binary, # a character's code
  Quote,      // a string
  BraceOpen,  // a comment to '}'
  ParenOpen,  // '(', or a comment to "*)"
  Slash,      // '/', "/=", or a comment to the line's end
  Amp,        // an escaped name, or an octal number
  Joining,    // a character that may join the next into one token: : < > * . + -
  Single,     // any other punctuation
  Other,      // bytes past ASCII: no part of a token
};

constexpr std::array<uint8_t, 256> Classes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = c < 33 ? Blank : c >= 127 ? Other : Single;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') k = Letter;
    if (c >= '0' && c <= '9') k = Digit;
    table[c] = k;
  }
  table['\r'] = table['\n'] = LineEnd;
  table['$'] = table['%'] = table['#'] = NumberLead;
  table['\''] = Quote;
  table['{'] = BraceOpen;
  table['('] = ParenOpen;
  table['/'] = Slash;
  table['&'] = Amp;
  for (unsigned char c : {':', '<', '>', '*', '.', '+', '-'}) table[c] = Joining;
  return table;
}();

// The bytes that go on a name, and those that go on a number ($FF, #$0D, 1E3).
enum : uint8_t { InName = 1, InNumber = 2 };
constexpr std::array<uint8_t, 256> Goes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (letter || digit) table[c] = InName | InNumber;
  }
  table['$'] = InNumber;
  return table;
}();

inline uint8_t ClassOf(char c) { return Classes[static_cast<unsigned char>(c)]; }
inline bool GoesOn(char c, uint8_t what) { return (Goes[static_cast<unsigned char>(c)] & what) != 0; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether First then Second are one token.
bool Joins(char first, char second) {
  switch (first) {
    case ':': return second == '=';
    case '<': return second == '=' || second == '>';
    case '>': return second == '=' || second == '<';
    case '*': return second == '*' || second == '=';
    case '.': return second == '.';
    case '+': case '-': case '/': return second == '=';
    default: return false;
  }
}

void Feed(PascalReader& reader, PascalToken& token) {
  token.LineFirst = reader.Lexer.LineFirst;
  reader.Lexer.LineFirst = false;
  FeedToken(reader, token);
}

void Name(PascalReader& reader, const char* text, size_t size, size_t end, bool escaped) {
  PascalToken token;
  token.End = end;
  if (size > MaxName) {
    token.TooLong = true;
  } else {
    token.Text = text;
    token.Size = size;
  }
  const TokenFilter filter = reader.Parser.Filter;
  if (filter != TokenFilter::All) {
    // Only some words matter here: a name that is no such word goes unseen.
    const bool lineFirst = reader.Lexer.LineFirst;
    reader.Lexer.LineFirst = false;
    if (escaped) return;
    Key word;
    if (filter == TokenFilter::Statements) {
      if (!MayBeBodyWord(size, text[0], lineFirst)) return;
      word = KeywordOf(text, size);
      if (!HasRole(word, BodyWord) && !(lineFirst && HasRole(word, LineWord))) return;
    } else {
      if (!MayBeReserved(size, text[0])) return;
      word = KeywordOf(text, size);
      if (!HasRole(word, Reserved | Visibility)) return;
    }
    token.Word = word;
    token.LineFirst = lineFirst;
    FeedToken(reader, token);
    return;
  }
  if (!escaped && !token.TooLong) token.Word = KeywordOf(text, size);
  Feed(reader, token);
}

void Punct(PascalReader& reader, char first, char second, size_t end) {
  const TokenFilter filter = reader.Parser.Filter;
  if (filter != TokenFilter::All) {
    const bool ends = second == 0 && (first == ';' || first == '(' || first == ')' ||
                                      first == '[' || first == ']' ||
                                      (filter == TokenFilter::Type && (first == '=' || first == ':')));
    if (filter == TokenFilter::Statements || !ends) {
      reader.Lexer.LineFirst = false;
      return;
    }
  }
  PascalToken token;
  token.Kind = TokenKind::Punct;
  token.Punct[0] = first;
  token.Punct[1] = second;
  token.Text = token.Punct;
  token.Size = second != 0 ? 2 : 1;
  token.End = end;
  Feed(reader, token);
}

void Literal(PascalReader& reader, size_t end) {
  if (reader.Parser.Filter != TokenFilter::All) {
    reader.Lexer.LineFirst = false;
    return;
  }
  PascalToken token;
  token.Kind = TokenKind::Literal;
  token.End = end;
  Feed(reader, token);
}

// The name's bytes so far, kept for the next block; past MaxName only counted.
void KeepName(PascalLexer& lexer, const char* from, const char* to) {
  const size_t size = static_cast<size_t>(to - from);
  if (lexer.NameSize < MaxName) {
    const size_t room = MaxName - lexer.NameSize;
    std::memcpy(lexer.NameText + lexer.NameSize, from, size < room ? size : room);
  }
  lexer.NameSize += size;
}

// The skips below go from P (inside the token) to the byte past its end, or to End with the
// lexer's state saying where the next block goes on.

const char* SkipBrace(PascalLexer& lexer, const char* p, const char* end) {
  const void* close = std::memchr(p, '}', static_cast<size_t>(end - p));
  if (close == nullptr) {
    lexer.At = State::Brace;
    return end;
  }
  lexer.At = State::Code;
  return static_cast<const char*>(close) + 1;
}

const char* SkipParen(PascalLexer& lexer, const char* p, const char* end) {
  for (;;) {
    const void* star = std::memchr(p, '*', static_cast<size_t>(end - p));
    if (star == nullptr) {
      lexer.At = State::Paren;
      return end;
    }
    p = static_cast<const char*>(star) + 1;
    if (p == end) {
      lexer.At = State::ParenStar;
      return end;
    }
    if (*p == ')') {
      lexer.At = State::Code;
      return p + 1;
    }
  }
}

// To the line's end, which is left for the code to see.
const char* SkipLine(PascalLexer& lexer, const char* p, const char* end) {
  p = LineEndFrom(p, end);
  lexer.At = p == end ? State::Line : State::Code;
  return p;
}

// A string ends at its closing quote, or at its line's end at the latest.
const char* SkipQuoted(PascalLexer& lexer, const char* p, const char* end) {
  for (;;) {
    p = QuoteOrLineEnd(p, end);
    if (p == end) {
      lexer.At = State::Quoted;
      return end;
    }
    if (*p != '\'') break;
    ++p;
    if (p == end) {
      lexer.At = State::QuoteEnd;
      return end;
    }
    if (*p != '\'') break;
    ++p;  // '' inside the string
  }
  lexer.At = State::Code;
  return p;
}

// A number's bytes; a decimal one may go on past a dot followed by a digit.
const char* SkipNumber(PascalLexer& lexer, const char* p, const char* end, bool decimal) {
  for (;;) {
    while (p < end && GoesOn(*p, InNumber)) ++p;
    if (p == end) {
      lexer.At = State::Number;
      return end;
    }
    if (!decimal || *p != '.') break;
    if (p + 1 == end) {
      lexer.At = State::NumberDot;
      return end;
    }
    if (!IsDigit(p[1])) break;
    p += 2;
    decimal = false;
  }
  lexer.At = State::Code;
  return p;
}

// Goes on with the token the last block ended in; returns where code goes on.
const char* Resume(PascalReader& reader, const char* data, const char* end) {
  PascalLexer& lexer = reader.Lexer;
  const char* p = data;
  switch (lexer.At) {
    case State::Code:
      return p;
    case State::Brace:
      return SkipBrace(lexer, p, end);
    case State::ParenStar:
      if (*p == ')') {
        lexer.At = State::Code;
        return p + 1;
      }
      return SkipParen(lexer, p, end);
    case State::Paren:
      return SkipParen(lexer, p, end);
    case State::Line:
      return SkipLine(lexer, p, end);
    case State::Quoted:
      return SkipQuoted(lexer, p, end);
    case State::QuoteEnd:
      lexer.At = State::Code;
      if (*p == '\'') return SkipQuoted(lexer, p + 1, end);
      return p;
    case State::Number:
      return SkipNumber(lexer, p, end, false);
    case State::NumberDot:
      lexer.At = State::Code;
      if (IsDigit(*p)) return SkipNumber(lexer, p, end, false);
      if (*p == '.') {
        Punct(reader, '.', '.', 1);
        return p + 1;
      }
      Punct(reader, '.', 0, 0);
      return p;
    case State::Name: {
      const char* const q = NameEnd(p, end);
      KeepName(lexer, p, q);
      if (q == end) return end;
      lexer.At = State::Code;
      Name(reader, lexer.NameText, lexer.NameSize, static_cast<size_t>(q - data), lexer.Escaped);
      return q;
    }
    case State::Amp:
      lexer.At = State::Code;
      if (ClassOf(*p) == Letter) {
        lexer.At = State::Name;
        lexer.Escaped = true;
        lexer.NameSize = 0;
        return Resume(reader, data, end);
      }
      if (IsDigit(*p)) {
        Literal(reader, 0);
        return SkipNumber(lexer, p, end, false);
      }
      lexer.LineFirst = false;  // a stray '&': no token, but no blank either
      return p;
    case State::Punct:
      lexer.At = State::Code;
      if (lexer.First == '(' && *p == '*') return SkipParen(lexer, p + 1, end);
      if (lexer.First == '/' && *p == '/') return SkipLine(lexer, p + 1, end);
      if (Joins(lexer.First, *p)) {
        Punct(reader, lexer.First, *p, 1);
        return p + 1;
      }
      Punct(reader, lexer.First, 0, 0);
      return p;
  }
  return p;
}

// Whether no token stands on its line before At, when none stood before Entry (EntryFirst)
// and no comment lies between: only blanks back to a line end, or to Entry.
inline bool FirstOnLine(const char* entry, bool entryFirst, const char* at) {
  while (at > entry) {
    const char c = *--at;
    if (c == '\n' || c == '\r') return true;
    if (c > 32 && c < 127) return false;
  }
  return entryFirst;
}

inline bool IsPrefix(char c) { return c == '#' || c == '$' || c == '%' || c == '&'; }

// Where the token P may stand inside begins, no earlier than Entry (where one began): the scan
// steps 64 bytes at a time, and the lexer goes on only where a token begins. A name's or
// number's bytes with the prefix before them (one: "#$0D", "%101", "&begin"), and a run of
// the characters that join in pairs (":=", "<>", ".."), are read again from their start; a
// comment or string never runs across, since the scan stops at its opening.
const char* TokenStart(const char* entry, const char* p) {
  const char* q = p;
  if (q == entry) return q;
  if (GoesOn(*q, InNumber) && (GoesOn(q[-1], InNumber) || IsPrefix(q[-1]))) {
    while (q > entry && GoesOn(q[-1], InNumber)) --q;
    if (q > entry && IsPrefix(q[-1])) --q;
  } else if (ClassOf(*q) == Joining || *q == '=' || *q == '/') {
    const auto joins = [](char c) { return ClassOf(c) == Joining || c == '=' || c == '/'; };
    while (q > entry && joins(q[-1])) --q;
  }
  return q;
}

// Whether the '=' at At begins a token, no earlier than Entry (where one began), or ends one
// with the character before it (":=", "<=", ">=", "+=" ...). That character begins a token
// unless it ends a pair itself, which only "<>", "><" and "**" do: those runs are paired
// from their start.
bool BeginsToken(const char* entry, const char* at) {
  if (at == entry) return true;
  const char before = at[-1];
  if (!Joins(before, '=')) return true;
  const char* q = at - 1;
  while (q > entry && (q[-1] == '<' || q[-1] == '>' || q[-1] == '*')) --q;
  while (q < at - 1) q += Joins(q[0], q[1]) ? 2 : 1;
  return q == at;  // the character before ended a pair: the '=' is a token of its own
}

// The first letters (folded, a bit each) of the words the statements' scan hands on.
constexpr uint32_t LettersOf(std::initializer_list<char> letters) {
  uint32_t bits = 0;
  for (char c : letters) bits |= 1u << (c & 31);
  return bits;
}
constexpr uint32_t StatementLetters = LettersOf({'a', 'b', 'c', 'd', 'e', 'f', 'i', 'o', 'p', 't'});

// The masks of the 64 bytes from Base, kept while the lexer goes through them: the quick scan
// is entered again after each token it leaves to the lexer, most often within the same bytes.
struct MaskWindow {
  const char* Base = nullptr;
  ByteMasks Masks;
};

// Goes over code whose names the parser does not need, 64 bytes at a time, from one byte that
// matters to the next: a word its filter may want, and for an expression ";", parentheses and
// brackets. Comments and strings it goes over itself, and a name that runs past the 64 bytes
// it reads to its end; the next 64 bytes then begin after it. Returns where the byte-by-byte
// lexer goes on: in the block's last bytes, once the parser wants every token, or at the
// block's end inside a comment, string or name; P itself when the lexer must take the token
// there. Scanned is how far it went: the lexer reads again from where it returns, and not with
// the scan before it has passed that.
const char* QuickScan(PascalReader& reader, const char* data, const char* p, const char* end,
                      const char*& scanned, MaskWindow& window) {
  PascalLexer& lexer = reader.Lexer;
  // Where the scan began, or where the last comment or string ended: no comment lies between
  // it and the scan, so the blanks before a token tell whether it is first on its line.
  const char* entry = p;
  bool entryFirst = lexer.LineFirst;
  // P within the window: its bytes before P are passed already.
  const char* base = window.Base;
  if (base == nullptr || p < base || p >= base + 64) {
    if (end - p <= 64) {
      scanned = p;
      return p;
    }
    base = p;
    window.Base = p;
    window.Masks = MasksOf(p);
  }
  uint64_t from = ~uint64_t{0} << (p - base);
  // The byte before P begins no name's bytes here: the lexer stopped at a token's start.
  uint64_t carryName = 0;  // a chunk's last byte, for the next chunk's first
  uint64_t entryBit = from & ~(from << 1);
  const char* next = nullptr;  // where a comment, string or long name ended: the next bytes
  for (;;) {
    const TokenFilter filter = reader.Parser.Filter;
    if (filter == TokenFilter::All) break;
    const ByteMasks& masks = window.Masks;
    const uint64_t before = ((masks.Name << 1) | carryName) & ~entryBit;
    const uint64_t starts = masks.Letter & ~before;
    const uint64_t events = from & (starts | masks.Opens |
                            (filter == TokenFilter::Expression ? masks.Ends
                             : filter == TokenFilter::Type     ? masks.Ends | masks.TypeEnds
                                                               : 0));
    p = base;
    next = nullptr;
    for (uint64_t rest = events; rest != 0; rest &= rest - 1) {
      const int at = std::countr_zero(rest);
      const uint64_t bit = uint64_t{1} << at;
      const char c = p[at];
      if ((masks.Opens & bit) != 0) {
        lexer.LineFirst = FirstOnLine(entry, entryFirst, p + at);
        const char* const open = p + at;
        if (c == '{') {
          next = SkipBrace(lexer, open + 1, end);
        } else if (c == '\'') {
          Literal(reader, static_cast<size_t>(open + 1 - data));
          next = SkipQuoted(lexer, open + 1, end);
        } else if (c == '(') {
          next = SkipParen(lexer, open + 2, end);
        } else {
          next = SkipLine(lexer, open + 2, end);
        }
        if (lexer.At != State::Code) return next;  // the block ends inside it
        entry = next;
        entryFirst = lexer.LineFirst;
        break;
      }
      if ((starts & bit) != 0) {
        if (filter == TokenFilter::Statements && (StatementLetters & (1u << (c & 31))) == 0)
          continue;
        int size = std::countr_zero(~masks.Name >> at);
        const char* wordEnd = p + at + size;
        if (at + size >= 64) {  // the name may go on past these bytes
          wordEnd = NameEnd(p + 64, end);
          if (wordEnd == end) {  // and past the block's: the lexer keeps its bytes
            const char* const start = TokenStart(entry, p + at);
            lexer.LineFirst = FirstOnLine(entry, entryFirst, start);
            scanned = p + at;
            return start;
          }
          next = wordEnd;
          size = static_cast<int>(wordEnd - (p + at));
        }
        const size_t length = static_cast<size_t>(size);
        if (filter == TokenFilter::Statements ? !MayBeBodyWord(length, c, true)
                                              : !MayBeReserved(length, c))
          continue;
        // After # $ % & a number's digits or an escaped name: no word.
        if (p + at > entry && IsPrefix(p[at - 1])) continue;
        const bool first = FirstOnLine(entry, entryFirst, p + at);
        lexer.LineFirst = first;
        Name(reader, p + at, length, static_cast<size_t>(wordEnd - data), false);
        if (reader.Parser.Filter != filter) {
          lexer.LineFirst = false;
          return wordEnd;
        }
        continue;
      }
      // ; ( ) [ ] in an expression, and = : in a type
      if (c != '=' && c != ':' && TakeBracket(reader, c)) continue;
      if (c == '=' && !BeginsToken(entry, p + at)) continue;
      lexer.LineFirst = FirstOnLine(entry, entryFirst, p + at);
      Punct(reader, c, 0, static_cast<size_t>(p + at + 1 - data));
      if (reader.Parser.Filter != filter) {
        lexer.LineFirst = false;
        return p + at + 1;
      }
    }
    entryBit = 0;
    from = ~uint64_t{0};
    if (next != nullptr) {
      // A token's end: the next bytes begin there, with no name running into them.
      carryName = 0;
      p = next;
      if (end - p <= 64 || reader.Parser.Filter == TokenFilter::All) {
        scanned = p;
        lexer.LineFirst = FirstOnLine(entry, entryFirst, p);
        return p;
      }
    } else {
      carryName = window.Masks.Name >> 63;
      p = base + 64;
      if (end - p <= 64) break;
    }
    base = p;
    window.Base = p;
    window.Masks = MasksOf(p);
  }
  scanned = p;
  p = TokenStart(entry, p);
  lexer.LineFirst = FirstOnLine(entry, entryFirst, p);
  return p;
}

}  // namespace

void LexBlock(PascalReader& reader, const char* data, size_t size) {
  if (size == 0) return;
  PascalLexer& lexer = reader.Lexer;
  const char* const end = data + size;
  const char* p = Resume(reader, data, end);
  const char* scanned = p;  // the quick scan has gone this far: the lexer reads up to it
  MaskWindow window;
  // Turns of the loop since the parser last wanted every token: a short expression is over
  // before the quick scan's masks would pay for themselves.
  constexpr int TurnsBeforeScan = 2;
  int filtered = 0;
  while (p < end) {
    if (reader.Parser.Filter == TokenFilter::All) {
      filtered = 0;
    } else if (++filtered > TurnsBeforeScan && end - p > 64 && p >= scanned) {
      const char* const next = QuickScan(reader, data, p, end, scanned, window);
      if (next != p) {
        p = next;
        continue;
      }
    }
    if (pascal_runs::IsBlankByte(*p)) {
      // The blanks before a token, indentation and line ends, in a run of their own: every
      // turn of the loop takes a token, and most tokens follow a blank.
      bool lineEnd = false;
      p = SkipBlanks(p, end, lineEnd);
      lexer.LineFirst |= lineEnd;
      if (p == end) break;
    }
    const char c = *p;
    switch (ClassOf(c)) {
      case Blank:
      case Other:
      case LineEnd:
        break;  // none: the run above took them
      case Letter: {
        const char* const q = NameEnd(p + 1, end);
        if (q == end) {
          lexer.At = State::Name;
          lexer.Escaped = false;
          lexer.NameSize = 0;
          KeepName(lexer, p, q);
          return;
        }
        Name(reader, p, static_cast<size_t>(q - p), static_cast<size_t>(q - data), false);
        p = q;
        break;
      }
      case Digit:
        Literal(reader, static_cast<size_t>(p + 1 - data));
        p = SkipNumber(lexer, p + 1, end, true);
        break;
      case NumberLead:
        Literal(reader, static_cast<size_t>(p + 1 - data));
        p = SkipNumber(lexer, p + 1, end, false);
        break;
      case Quote:
        Literal(reader, static_cast<size_t>(p + 1 - data));
        p = SkipQuoted(lexer, p + 1, end);
        break;
      case BraceOpen:
        p = SkipBrace(lexer, p + 1, end);
        break;
      case ParenOpen:
      case Slash:
        if (p + 1 == end) {
          lexer.At = State::Punct;
          lexer.First = c;
          return;
        }
        if (c == '(' && p[1] == '*') {
          p = SkipParen(lexer, p + 2, end);
        } else if (c == '/' && p[1] == '/') {
          p = SkipLine(lexer, p + 2, end);
        } else if (Joins(c, p[1])) {
          Punct(reader, c, p[1], static_cast<size_t>(p + 2 - data));
          p += 2;
        } else {
          Punct(reader, c, 0, static_cast<size_t>(p + 1 - data));
          ++p;
        }
        break;
      case Amp:
        if (p + 1 == end) {
          lexer.At = State::Amp;
          return;
        }
        if (ClassOf(p[1]) == Letter) {
          const char* const q = NameEnd(p + 2, end);
          if (q == end) {
            lexer.At = State::Name;
            lexer.Escaped = true;
            lexer.NameSize = 0;
            KeepName(lexer, p + 1, q);
            return;
          }
          Name(reader, p + 1, static_cast<size_t>(q - p - 1), static_cast<size_t>(q - data), true);
          p = q;
        } else if (IsDigit(p[1])) {
          Literal(reader, static_cast<size_t>(p + 1 - data));
          p = SkipNumber(lexer, p + 1, end, false);
        } else {
          lexer.LineFirst = false;  // a stray '&': no token, but no blank either
          ++p;
        }
        break;
      case Joining:
        if (p + 1 == end) {
          lexer.At = State::Punct;
          lexer.First = c;
          return;
        }
        if (Joins(c, p[1])) {
          Punct(reader, c, p[1], static_cast<size_t>(p + 2 - data));
          p += 2;
        } else {
          Punct(reader, c, 0, static_cast<size_t>(p + 1 - data));
          ++p;
        }
        break;
      default:
        Punct(reader, c, 0, static_cast<size_t>(p + 1 - data));
        ++p;
        break;
    }
  }
}

void LexEnd(PascalReader& reader) {
  PascalLexer& lexer = reader.Lexer;
  const State at = lexer.At;
  lexer.At = State::Code;
  if (at == State::Name) {
    Name(reader, lexer.NameText, lexer.NameSize, 0, lexer.Escaped);
  } else if (at == State::Punct) {
    Punct(reader, lexer.First, 0, 0);
  } else if (at == State::NumberDot) {
    Punct(reader, '.', 0, 0);
  }
}
