#include "lang/xbase_reader.h"

#include <array>
#include <cstring>

#include "lang/c_byte_runs.h"
#include "lang/xbase_keywords.h"

namespace {

// What each byte is to the lexer. Names are ASCII, as Harbour's are.
enum : uint8_t {
  Other,
  Blank,
  LineEnd,
  NameStart,
  Digit,
  Quote,
  Bracket,
  Slash,
  Amp,
  Semicolon,
  Star,
};
constexpr std::array<uint8_t, 256> Classes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
      table[c] = NameStart;
    else if (c >= '0' && c <= '9')
      table[c] = Digit;
  }
  table[' '] = table['\t'] = Blank;
  table['\r'] = table['\n'] = LineEnd;
  table['"'] = table['\''] = Quote;
  table['['] = Bracket;
  table['/'] = Slash;
  table['&'] = Amp;
  table[';'] = Semicolon;
  table['*'] = Star;
  return table;
}();

constexpr std::array<bool, 256> NameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = Classes[c] == NameStart || Classes[c] == Digit;
  return table;
}();

// The operators that an '=' may follow (x += 1, x := 1), or that may double (x++, ::x): a
// held word needs the byte after them too. A '/' tells it in Slash.
bool TakesSecond(char c) {
  return c == '+' || c == '-' || c == '*' || c == '%' || c == '^' || c == ':';
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The first CR or LF in Data[From, Size), or Size.
size_t FindLineEnd(const char* data, size_t from, size_t size) {
  const void* lf = std::memchr(data + from, '\n', size - from);
  const size_t end = lf == nullptr ? size : static_cast<size_t>(static_cast<const char*>(lf) - data);
  const void* cr = std::memchr(data + from, '\r', end - from);
  return cr == nullptr ? end : static_cast<size_t>(static_cast<const char*>(cr) - data);
}

// Past the line end at At; a CR at the block's end may have its LF in the next block.
size_t PastLineEnd(XbaseReader& r, const char* p, size_t n, size_t at) {
  if (p[at] == '\n') return at + 1;
  if (at + 1 == n) {
    r.SkipLf = true;
    return at + 1;
  }
  return p[at + 1] == '\n' ? at + 2 : at + 1;
}

void EndStatement(XbaseReader& r) {
  RulesEnd(r);
  r.AtStart = true;
  r.Last = XLast::None;
  r.PrevToken = 0;
}

// A token begins: a ';' before it on its line separated two statements, but for a directive,
// which takes its whole line (a #command's result holds ';'s). Returns whether the token is its
// statement's first.
bool StartToken(XbaseReader& r) {
  if (r.SemiPending) {
    r.SemiPending = false;
    if (r.Rules.Kind != XKind::Directive) EndStatement(r);
  }
  const bool first = r.AtStart;
  r.AtStart = false;
  return first;
}

// A token other than a word, begun already.
void Token(XbaseReader& r, char token) {
  r.PrevToken = token;
  switch (token) {
    case ')':
    case ']':
    case '}':
      r.Last = XLast::Close;
      break;
    case '"':
      r.Last = XLast::String;
      break;
    case '0':
      r.Last = XLast::Number;
      break;
    default:
      r.Last = XLast::Other;
      break;
  }
  if (!r.Rules.Skip) RulesToken(r, token);
}

// The held word is complete: Next (0 at the source's end, '\n' at a line's) and Next2 follow.
void Resolve(XbaseReader& r, char next, char next2) {
  r.Held = false;
  r.Next = next;
  r.Next2 = next2;
  RulesWord(r);
}

// The name that began at Word.Start ends before At. Returns where the lexer goes on: past a
// string's quote when the name was the string's prefix (e"...", d"...", t"...").
size_t NameEnds(XbaseReader& r, const char* p, size_t n, size_t at) {
  EndName(r.Word, p, at);
  r.Mode = XMode::Code;
  if (at < n && p[at] == '"' && r.Word.Length == 1) {
    const char prefix = Upper(KeptText(r.Word, p)[0]);
    if (prefix == 'E' || prefix == 'D' || prefix == 'T') {
      Token(r, '"');
      r.Mode = prefix == 'E' ? XMode::EscapedString : XMode::String;
      r.Quote = '"';
      return at + 1;
    }
  }
  r.Last = XLast::Name;
  if (r.Rules.Skip) return at;
  if (r.Rules.Step == XStep::First && IsWord(KeptText(r.Word, p), "NOTE")) {
    r.Mode = XMode::LineComment;  // a statement begun by NOTE: the line is a comment
    r.Rules.Step = XStep::Rest;
    return at;
  }
  if (r.Rules.Step == XStep::First && r.Sink.Reference == nullptr && RulesPassOver(r)) return at;
  r.Held = true;
  r.BlankAfter = false;
  return at;
}

// The byte K (1 or 2) before At, which may be in the blocks before.
char ByteBefore(const XbaseReader& r, const char* p, size_t at, size_t k) {
  return at >= k ? p[at - k] : r.Tail[2 + at - k];
}

// What the last token of Data[From, To) was, if it holds one: a run of bytes the lexer passed
// over whole, with no string or comment in it.
void LastOfRun(XbaseReader& r, const char* p, size_t from, size_t to) {
  while (to > from && Classes[static_cast<unsigned char>(p[to - 1])] == Blank) --to;
  if (to == from) return;
  const char c = p[to - 1];
  r.Last = NameChars[static_cast<unsigned char>(c)] ? XLast::Name
           : c == ')' || c == ']' || c == '}'       ? XLast::Close
                                                     : XLast::Other;
}

// Passes over a statement whose words need no reading (no tag can come, nobody wants
// references), from I: a run of bytes up to a string, a comment or the statement's end. Stops
// at a ';' or a line end, which the lexer takes as ever, or where the mode changes.
size_t SkipRun(XbaseReader& r, const char* p, size_t n, size_t i) {
  size_t from = i;
  while (true) {
    // The bytes where a string or comment may begin, a '[' open a string, the statement end.
    i = FindFirst<'"', '\'', '[', '/', '&', ';', '\r', '\n'>(p, i, n);
    if (i == n) {
      LastOfRun(r, p, from, n);
      return n;
    }
    const char c = p[i];
    switch (c) {
      case '"':
      case '\'': {
        // e"..." has escapes; d"..." and t"..." are strings like the rest.
        const char before = ByteBefore(r, p, i, 1);
        const bool escaped = c == '"' && (before == 'e' || before == 'E') &&
                             !NameChars[static_cast<unsigned char>(ByteBefore(r, p, i, 2))];
        r.Last = XLast::String;
        r.Quote = c;
        r.Mode = escaped ? XMode::EscapedString : XMode::String;
        return i + 1;
      }
      case '[':
        LastOfRun(r, p, from, i);
        if (r.Last == XLast::Name || r.Last == XLast::Close || r.Last == XLast::String ||
            r.Last == XLast::Number || r.Rules.Kind == XKind::Directive) {
          r.Last = XLast::Other;
          from = ++i;
          break;
        }
        r.Last = XLast::String;
        r.Quote = ']';
        r.Mode = XMode::String;
        return i + 1;
      case '/':
      case '&':
        LastOfRun(r, p, from, i);
        if (i + 1 == n) {
          r.Mode = c == '/' ? XMode::Slash : XMode::Amp;
          return n;
        }
        if (p[i + 1] == c || (c == '/' && p[i + 1] == '*')) {
          r.Mode = p[i + 1] == '*' ? XMode::BlockComment : XMode::LineComment;
          return i + 2;
        }
        r.Last = XLast::Other;
        from = ++i;
        break;
      default:  // ';', CR, LF
        LastOfRun(r, p, from, i);
        return i;
    }
  }
}

// Tags only: a statement's first word, Data[Start, End), that begins no statement that may hold
// a tag (RETURN, LOCAL, a name) is passed over with the rest of its statement, as the rules
// would pass it over, without holding it or looking it up further.
bool PassesOver(XbaseReader& r, const char* p, size_t start, size_t end) {
  if (r.Rules.Step != XStep::First || r.Sink.Reference != nullptr || r.SemiPending ||
      !QueueEmpty(r.Queue) || (end - start == 1 && p[end] == '"') ||
      MayBeginTag(std::string_view(p + start, end - start)))
    return false;
  r.AtStart = false;
  r.PrevToken = 'a';
  r.Last = XLast::Name;
  r.Rules.Step = XStep::Rest;
  r.Rules.Skip = true;
  return true;
}

void BeginText(XbaseReader& r, bool dump) {
  r.Match = XLineMatch{};
  r.Match.Dump = dump;
  r.Mode = XMode::LineMatch;
  if (dump) {
    r.InDump = true;
    StartCScan(r.C);
  } else {
    r.InText = true;
  }
}

// The line end at I in code.
size_t AtLineEnd(XbaseReader& r, const char* p, size_t n, size_t i) {
  r.LineBegun = false;
  if (r.SemiPending) {  // the next line goes on with this statement
    r.SemiPending = false;
    r.Continued = true;
    r.Last = XLast::None;
    r.BlankAfter = true;
    return PastLineEnd(r, p, n, i);
  }
  EndStatement(r);
  r.Continued = false;
  const bool dump = r.Rules.DumpNext;
  const bool text = r.Rules.StreamNext;
  r.Rules.DumpNext = r.Rules.StreamNext = false;
  if (dump || text) BeginText(r, dump);
  return PastLineEnd(r, p, n, i);
}

size_t InCode(XbaseReader& r, const char* p, size_t n, size_t i) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  while (i < n) {
    if (r.Rules.Skip && !r.SemiPending) {
      i = SkipRun(r, p, n, i);
      if (i == n || r.Mode != XMode::Code) return i;
    }
    const unsigned char c = u[i];
    const uint8_t kind = Classes[c];
    if (kind == Blank) {
      i = SkipAll<' ', '\t'>(p, i + 1, n);
      if (r.Held) r.BlankAfter = true;
      continue;
    }
    if (r.Held) {
      if (c == ';' && r.SemiPending) {
        Resolve(r, ';', 0);  // ";;": the first ends the statement
      } else if (c == ';' || c == '/' || c == '&' || (kind == LineEnd && r.SemiPending)) {
        // Told later: a ';' may join the next line to this one, a '/' or '&' begin a comment,
        // and the word waits for what follows them.
      } else if (r.SemiPending) {
        Resolve(r, ';', 0);  // a ';' and more on its line: the word ends its statement
      } else if (TakesSecond(static_cast<char>(c))) {
        if (i + 1 == n) {  // the byte after the operator is in the next block
          r.Mode = XMode::AfterOperator;
          r.Operator = static_cast<char>(c);
          return i + 1;
        }
        Resolve(r, static_cast<char>(c), p[i + 1]);
      } else {
        Resolve(r, kind == LineEnd ? '\n' : static_cast<char>(c), 0);
      }
      if (r.Mode != XMode::Code) return i;
    }
    const bool lineFirst = !r.LineBegun;
    r.LineBegun = true;
    switch (kind) {
      case LineEnd:
        i = AtLineEnd(r, p, n, i);
        if (r.Mode != XMode::Code) return i;
        break;
      case NameStart: {
        const size_t start = i;
        ++i;
        while (i < n && NameChars[u[i]]) ++i;
        if (i < n && PassesOver(r, p, start, i)) break;
        StartToken(r);
        // .T. and .AND.: the dots stand right next to the word.
        r.Before =
            r.PrevToken != '.' || ByteBefore(r, p, start, 1) == '.' ? r.PrevToken : ' ';
        r.PrevToken = 'a';
        BeginName(r.Word, start);
        if (i == n) {
          r.Mode = XMode::Name;
          return i;
        }
        i = NameEnds(r, p, n, i);
        if (r.Mode != XMode::Code) return i;
        break;
      }
      case Digit:
        StartToken(r);
        Token(r, '0');
        r.Mode = XMode::Number;
        return i + 1;
      case Quote:
        StartToken(r);
        Token(r, '"');
        r.Mode = XMode::String;
        r.Quote = static_cast<char>(c);
        return i + 1;
      case Bracket: {
        StartToken(r);
        // A '[' after a name, a number, a string or a closing bracket indexes; anywhere else
        // it opens a string, but never in a directive, whose '[' marks an optional part.
        const bool indexes = r.Rules.Kind == XKind::Directive || r.Last == XLast::Name ||
                             r.Last == XLast::Number || r.Last == XLast::String ||
                             r.Last == XLast::Close;
        if (indexes) {
          Token(r, '[');
          ++i;
          break;
        }
        Token(r, '"');
        r.Mode = XMode::String;
        r.Quote = ']';
        return i + 1;
      }
      case Slash:
        r.Mode = XMode::Slash;
        return i + 1;
      case Amp:
        r.Mode = XMode::Amp;
        return i + 1;
      case Semicolon:
        if (r.SemiPending) {  // ";;": the first ended an empty statement
          r.SemiPending = false;
          if (r.Rules.Kind != XKind::Directive) EndStatement(r);
        }
        r.SemiPending = true;
        ++i;
        break;
      case Star:
        if (lineFirst && !r.Continued) {  // a line whose first non-blank is '*'
          r.Mode = XMode::LineComment;
          return i + 1;
        }
        StartToken(r);
        Token(r, '*');
        ++i;
        break;
      default:
        StartToken(r);
        Token(r, static_cast<char>(c));
        ++i;
        break;
    }
  }
  return i;
}

size_t InName(XbaseReader& r, const char* p, size_t n, size_t i) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  while (i < n && NameChars[u[i]]) ++i;
  return i < n ? NameEnds(r, p, n, i) : i;
}

size_t InNumber(XbaseReader& r, const char* p, size_t n, size_t i) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  while (i < n && NameChars[u[i]]) ++i;
  if (i == n) return i;
  if (p[i] == '.') {
    r.Mode = XMode::NumberDot;
    return i + 1;
  }
  r.Mode = XMode::Code;
  return i;
}

size_t InNumberDot(XbaseReader& r, const char* p, size_t i) {
  if (p[i] >= '0' && p[i] <= '9') {
    r.Mode = XMode::Number;
    return i + 1;
  }
  StartToken(r);
  Token(r, '.');  // 1.AND.x: the dot begins an operator
  r.Mode = XMode::Code;
  return i;
}

size_t InString(XbaseReader& r, const char* p, size_t n, size_t i) {
  // A string ends at its quote, or at its line's end at the latest.
  switch (r.Mode == XMode::EscapedString ? '\\' : r.Quote) {
    case '"':
      i = FindFirst<'"', '\r', '\n'>(p, i, n);
      break;
    case '\'':
      i = FindFirst<'\'', '\r', '\n'>(p, i, n);
      break;
    case ']':
      i = FindFirst<']', '\r', '\n'>(p, i, n);
      break;
    default:
      i = FindFirst<'"', '\\', '\r', '\n'>(p, i, n);
      break;
  }
  if (i == n) return n;
  if (p[i] == '\\') {
    r.Mode = XMode::StringEscape;
    return i + 1;
  }
  r.Mode = XMode::Code;
  return p[i] == '\r' || p[i] == '\n' ? i : i + 1;
}

size_t InStringEscape(XbaseReader& r, const char* p, size_t i) {
  r.Mode = XMode::EscapedString;
  return p[i] == '\r' || p[i] == '\n' ? i : i + 1;
}

size_t InBlockComment(XbaseReader& r, const char* p, size_t n, size_t i) {
  if (r.SemiPending) {
    // A ';' and a comment that runs on past the line's end: the statement goes on after it.
    for (; i < n; ++i) {
      if (p[i] == '*') {
        r.Mode = XMode::BlockStar;
        return i + 1;
      }
      if (p[i] == '\r' || p[i] == '\n') {
        r.SemiPending = false;
        r.Continued = true;
        r.Last = XLast::None;
        return i + 1;
      }
    }
    return i;
  }
  // The body goes on from I (a '*' before it opened the comment, or was looked at already); a
  // '*' that ends the range may have its '/' in the next.
  size_t end;
  if (FindCommentEnd(p, i, n, end)) {
    r.Mode = XMode::Code;
    return end;
  }
  if (n > i && p[n - 1] == '*') r.Mode = XMode::BlockStar;
  return n;
}

size_t InBlockStar(XbaseReader& r, const char* p, size_t i) {
  if (p[i] == '/') {
    r.Mode = XMode::Code;
    return i + 1;
  }
  if (p[i] != '*') r.Mode = XMode::BlockComment;
  return p[i] == '*' ? i + 1 : i;
}

size_t InLineComment(XbaseReader& r, const char* p, size_t n, size_t i) {
  const size_t end = FindLineEnd(p, i, n);
  if (end < n) r.Mode = XMode::Code;  // the code takes the line end
  return end;
}

size_t InSlash(XbaseReader& r, const char* p, size_t i) {
  if (p[i] == '/') {
    r.Mode = XMode::LineComment;
    return i + 1;
  }
  if (p[i] == '*') {
    r.Mode = XMode::BlockComment;
    r.BlankAfter = true;
    return i + 1;
  }
  if (r.Held) {
    r.Mode = XMode::Code;
    Resolve(r, r.SemiPending ? ';' : '/', p[i]);
    if (r.Mode != XMode::Code) return i;
  }
  StartToken(r);
  Token(r, '/');
  r.Mode = XMode::Code;
  return i;
}

size_t InAmp(XbaseReader& r, const char* p, size_t i) {
  r.Mode = XMode::Code;
  if (p[i] == '&') {
    r.Mode = XMode::LineComment;
    return i + 1;
  }
  if (r.Held) {
    Resolve(r, r.SemiPending ? ';' : '&', 0);
    if (r.Mode != XMode::Code) return i;
  }
  StartToken(r);
  Token(r, '&');  // an operator, or a macro whose name follows
  return i;
}

// The byte after an operator that followed a held word, the operator read in the last block.
size_t InAfterOperator(XbaseReader& r, const char* p, size_t i) {
  const char op = r.Operator;
  r.Mode = XMode::Code;
  Resolve(r, op, p[i]);
  if (r.Mode != XMode::Code) return i;
  StartToken(r);
  Token(r, op);
  return i;
}

// The words of the lines that end text streams and dump sections.
constexpr std::string_view MatchWords[] = {"ENDTEXT", "PRAGMA", "__ENDTEXT", "ENDDUMP"};
enum : uint8_t { EndTextWord, PragmaWord, PragmaEndTextWord, EndDumpWord };
enum : uint8_t { Lead, AfterHash, InWord, WordEnd, AfterPragma, Tail, TailSlash, TailAmp };

bool IsIdByte(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || static_cast<unsigned char>(c) >= 128;
}

// The line ends the section: the lexer goes on in Mode at I, at a statement's start.
size_t Matched(XbaseReader& r, size_t i, XMode mode) {
  if (r.InDump) FinishCScan(r.C, r.Track, r.Sink, r.Block);
  r.InDump = r.InText = false;
  r.Mode = mode;
  r.LineBegun = true;
  return i;
}

// The line is one of the section's: C, or text to pass over.
size_t Unmatched(XbaseReader& r, size_t i) {
  if (r.InDump) {
    // A '#' read at a line's start in code begins a preprocessor line; in a comment or string
    // the bytes are the comment's or string's.
    if (r.Match.SawHash && r.C.Mode == CMode::Code) EnterCDirective(r.C);
    r.Mode = XMode::DumpLine;
  } else {
    r.Mode = XMode::TextLine;
  }
  return i;
}

size_t InLineMatch(XbaseReader& r, const char* p, size_t n, size_t i) {
  XLineMatch& m = r.Match;
  while (i < n) {
    const char c = p[i];
    const bool blank = c == ' ' || c == '\t';
    switch (m.Phase) {
      case Lead:
        if (blank) {
          ++i;
        } else if (c == '#') {
          m.SawHash = true;
          m.Phase = AfterHash;
          ++i;
        } else if (!m.Dump && IsLetter(c)) {
          m.Word = EndTextWord;
          m.At = 0;
          m.Phase = InWord;
        } else {
          return Unmatched(r, i);
        }
        break;
      case AfterHash:
      case AfterPragma:
        if (blank) {
          ++i;
        } else if (IsLetter(c) || c == '_') {
          m.Word = m.Phase == AfterHash ? PragmaWord : m.Dump ? EndDumpWord : PragmaEndTextWord;
          m.At = 0;
          m.Phase = InWord;
        } else {
          return Unmatched(r, i);
        }
        break;
      case InWord: {
        const std::string_view word = MatchWords[m.Word];
        if (Upper(c) != word[m.At]) return Unmatched(r, i);
        ++i;
        if (++m.At == word.size()) m.Phase = WordEnd;
        break;
      }
      case WordEnd:
        if (IsIdByte(c)) return Unmatched(r, i);
        m.Phase = m.Word == PragmaWord ? AfterPragma : Tail;
        break;
      case Tail:
        if (blank)
          ++i;
        else if (c == '\r' || c == '\n' || c == ';')
          return Matched(r, i, XMode::Code);
        else if (c == '/' || c == '&') {
          m.Phase = c == '/' ? TailSlash : TailAmp;
          ++i;
        } else
          return Unmatched(r, i);
        break;
      case TailSlash:
        if (c == '/' || c == '*')
          return Matched(r, i + 1, c == '/' ? XMode::LineComment : XMode::BlockComment);
        return Unmatched(r, i);
      case TailAmp:
        if (c == '&') return Matched(r, i + 1, XMode::LineComment);
        return Unmatched(r, i);
    }
  }
  return i;
}

size_t InTextLine(XbaseReader& r, const char* p, size_t n, size_t i) {
  const size_t end = FindLineEnd(p, i, n);
  if (end == n) return n;
  r.Match.Phase = Lead;
  r.Match.SawHash = false;
  r.Mode = XMode::LineMatch;
  return PastLineEnd(r, p, n, end);
}

size_t InDumpLine(XbaseReader& r, const char* p, size_t n, size_t i) {
  const size_t end = FindLineEnd(p, i, n);
  if (end == n) {
    ScanC(r.C, r.Track, r.Sink, p, i, n);
    return n;
  }
  const size_t next = PastLineEnd(r, p, n, end);
  ScanC(r.C, r.Track, r.Sink, p, i, next);
  r.Match.Phase = Lead;
  r.Match.SawHash = false;
  r.Mode = XMode::LineMatch;
  return next;
}

}  // namespace

void StartXbase(XbaseReader& reader, const ReaderSink& sink) {
  reader.Sink = sink;
  reader.Track = LineTrack{};
  reader.Block = nullptr;
  reader.Mode = XMode::Code;
  reader.Last = XLast::None;
  reader.SkipLf = false;
  reader.AtStart = true;
  reader.LineBegun = false;
  reader.Continued = false;
  reader.SemiPending = false;
  reader.InText = reader.InDump = false;
  reader.Held = false;
  reader.BlankAfter = false;
  reader.Tail[0] = reader.Tail[1] = 0;
  reader.Quote = reader.Operator = reader.Before = reader.PrevToken = 0;
  reader.Next = reader.Next2 = 0;
  BeginName(reader.Word, 0);
  reader.Rules = XbaseRules{};
  reader.Match = XLineMatch{};
  reader.Queue.Count = 0;
  reader.Queue.Used = 0;
  StartCScan(reader.C);
}

void ReadXbase(XbaseReader& r, const char* data, size_t size) {
  BeginBlock(r.Track, data, size);
  r.Block = data;
  size_t i = 0;
  if (r.SkipLf && size > 0) {
    r.SkipLf = false;
    if (data[0] == '\n') {
      if (r.InDump && r.C.SkipLf) ScanC(r.C, r.Track, r.Sink, data, 0, 1);
      i = 1;
    }
    r.C.SkipLf = false;
  }
  while (i < size) {
    switch (r.Mode) {
      case XMode::Code:
        i = InCode(r, data, size, i);
        break;
      case XMode::Name:
        i = InName(r, data, size, i);
        break;
      case XMode::Number:
        i = InNumber(r, data, size, i);
        break;
      case XMode::NumberDot:
        i = InNumberDot(r, data, i);
        break;
      case XMode::String:
      case XMode::EscapedString:
        i = InString(r, data, size, i);
        break;
      case XMode::StringEscape:
        i = InStringEscape(r, data, i);
        break;
      case XMode::BlockComment:
        i = InBlockComment(r, data, size, i);
        break;
      case XMode::BlockStar:
        i = InBlockStar(r, data, i);
        break;
      case XMode::LineComment:
        i = InLineComment(r, data, size, i);
        break;
      case XMode::Slash:
        i = InSlash(r, data, i);
        break;
      case XMode::Amp:
        i = InAmp(r, data, i);
        break;
      case XMode::AfterOperator:
        i = InAfterOperator(r, data, i);
        break;
      case XMode::LineMatch:
        i = InLineMatch(r, data, size, i);
        break;
      case XMode::TextLine:
        i = InTextLine(r, data, size, i);
        break;
      case XMode::DumpLine:
        i = InDumpLine(r, data, size, i);
        break;
    }
  }
  if (r.Mode == XMode::Name)
    KeepNamePart(r.Word, data, size);
  else if (r.Held)
    CaptureName(r.Word, r.Track, data);
  if (r.InDump) EndCBlock(r.C, r.Track, data, size);
  if (size > 0) {
    r.Tail[0] = size > 1 ? data[size - 2] : r.Tail[1];
    r.Tail[1] = data[size - 1];
  }
  EndBlock(r.Track);
  r.Block = nullptr;
}

void EndXbase(XbaseReader& r) {
  r.Block = nullptr;
  if (r.Mode == XMode::Name) NameEnds(r, nullptr, 0, 0);
  if (r.Mode == XMode::AfterOperator) {
    r.Mode = XMode::Code;
    Resolve(r, r.Operator, 0);
    StartToken(r);
    Token(r, r.Operator);
  }
  if (r.Held) Resolve(r, r.SemiPending ? ';' : '\n', 0);  // the source's end ends its line
  if (r.InDump) FinishCScan(r.C, r.Track, r.Sink, nullptr);
  r.InDump = r.InText = false;
  EndStatement(r);
}
