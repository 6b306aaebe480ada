#include "lang/c_scan.h"

#include <array>
#include <cstring>
#include <string_view>

#include "lang/c_byte_runs.h"
#include "lang/c_keywords.h"

namespace {

// What each byte is to the scanner in code. Bytes from 128 up go on in a name: UTF-8 names.
enum : uint8_t { Other, Blank, LineEnd, NameStart, Digit, Quote, Slash, Hash, Backslash };
constexpr std::array<uint8_t, 256> Classes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 128)
      table[c] = NameStart;
    else if (c >= '0' && c <= '9')
      table[c] = Digit;
  }
  table[' '] = table['\t'] = table['\v'] = table['\f'] = Blank;
  table['\r'] = table['\n'] = LineEnd;
  table['"'] = table['\''] = Quote;
  table['/'] = Slash;
  table['#'] = Hash;
  table['\\'] = Backslash;
  return table;
}();

constexpr std::array<bool, 256> NameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = Classes[c] == NameStart || Classes[c] == Digit;
  return table;
}();

bool InNumber(unsigned char c) { return NameChars[c] || c == '.'; }

// Whether C goes on a number whose last byte was Last: a name's byte or a dot, or a sign after
// an exponent's letter.
bool GoesOnNumber(unsigned char c, char last) {
  return InNumber(c) ||
         ((c == '+' || c == '-') && (last == 'e' || last == 'E' || last == 'p' || last == 'P'));
}

struct Context {
  CScan& Scan;
  LineTrack& Track;
  const ReaderSink& Sink;
  const char* Data;
  size_t From;  // the range's
  size_t To;
};

// Past the line end at At (a CR or an LF). A CR that ends the block may have its LF in the next
// block; one that ends only the range has a byte other than an LF after it, or the range would
// have held that LF too.
size_t TakeLineEnd(Context& x, size_t at) {
  if (x.Data[at] == '\n') return at + 1;
  if (at + 1 == x.Track.Size) {
    x.Scan.SkipLf = true;
    return at + 1;
  }
  return at + 1 < x.To && x.Data[at + 1] == '\n' ? at + 2 : at + 1;
}

void HandOn(Context& x, char kind, bool fileScope) {
  Found found = FoundOf(x.Scan.Word, x.Track, x.Data, kind);
  found.FileScope = fileScope;
  found.InC = true;
  if (kind != 0)
    x.Sink.Tag(x.Sink.Context, found);
  else if (x.Sink.Reference != nullptr)
    x.Sink.Reference(x.Sink.Context, found);
}

void HandOnHeld(Context& x, bool tag) {
  x.Scan.Step = CStep::None;
  if (x.Scan.Word.TooLong) return;
  if (tag)
    HandOn(x, 'f', x.Scan.Macro == CMacro::Static);
  else if (x.Sink.Reference != nullptr)
    HandOn(x, 0, false);
}

// A token of code begins (Token: '(' ')' ',' ';', 'a' for a name, or any other byte): what it
// means to the macro being read.
void AtToken(Context& x, char token) {
  CScan& s = x.Scan;
  switch (s.Step) {
    case CStep::None:
      return;
    case CStep::Macro:
      s.Step = token == '(' ? CStep::Open : CStep::None;
      return;
    case CStep::Open:
      if (token != 'a') s.Step = CStep::None;
      return;
    case CStep::Named:
      if (s.Macro == CMacro::Translate)
        HandOnHeld(x, token == ',' || token == ')');
      else if (token == ')')
        s.Step = CStep::Closed;
      else
        HandOnHeld(x, false);
      return;
    case CStep::Closed:
      HandOnHeld(x, token != ';');  // a prototype declares and defines nothing
      return;
  }
}

bool Is(std::string_view name, std::string_view word) { return name == word; }

// Whether a name before Next (a quote) is a string's prefix: then the scanner reads the string,
// and the result is the bytes taken, the quote's one.
size_t StringAfter(CScan& s, std::string_view name, char next) {
  if ((next != '"' && next != '\'') || name.size() > 3) return 0;
  if (Is(name, "L") || Is(name, "u") || Is(name, "U") || Is(name, "u8")) {
    s.Mode = CMode::String;
    s.Quote = next;
    return 1;
  }
  if (next == '"' && (Is(name, "R") || Is(name, "LR") || Is(name, "uR") || Is(name, "UR") ||
                      Is(name, "u8R"))) {
    s.Mode = CMode::RawOpen;
    s.DelimiterLength = 0;
    return 1;
  }
  return 0;
}

// The name just read ends at At, before the byte there. Returns the bytes it takes after the
// name: the quote of a string whose prefix the name was.
size_t NameRead(Context& x, size_t at) {
  CScan& s = x.Scan;
  EndName(s.Word, x.Data, at);
  s.Mode = CMode::Code;
  const std::string_view name = KeptText(s.Word, x.Data);
  if (const size_t quote = StringAfter(s, name, at < x.To ? x.Data[at] : 0); quote != 0) {
    if (s.Step == CStep::Open) s.Step = CStep::None;
    return quote;
  }
  if (s.Step == CStep::Open) {
    s.Step = s.Word.TooLong ? CStep::None : CStep::Named;
    return 0;
  }
  if (name.size() >= 7 && name.size() <= 17 && name.compare(0, 7, "HB_FUNC") == 0) {
    const std::string_view rest = name.substr(7);
    if (rest.empty() || rest == "_STATIC" || rest == "_TRANSLATE") {
      s.Step = CStep::Macro;
      s.Macro = rest.empty() ? CMacro::Func : rest[1] == 'S' ? CMacro::Static : CMacro::Translate;
    }
  }
  if (x.Sink.Reference != nullptr && !s.Word.TooLong && !IsCKeyword(name)) HandOn(x, 0, false);
  return 0;
}

// The byte K (1 to 4) before At, which may be in the blocks before.
char ByteBefore(const Context& x, size_t at, size_t k) {
  return at >= k ? x.Data[at - k] : x.Scan.Tail[4 + at - k];
}

// Whether a raw string's prefix (R, LR, uR, UR, u8R: a name of its own) ends right before At,
// in the run that began at From (or in the one the last range ended in, if Carried). A name or
// number the lexer read ends before a run begins, and is no prefix, or the lexer took its quote.
bool RawPrefixBefore(const Context& x, size_t at, size_t from, bool carried) {
  if ((!carried && at < from + 1) || ByteBefore(x, at, 1) != 'R') return false;
  size_t length = 1;  // of the prefix
  const char b2 = ByteBefore(x, at, 2);
  if (b2 == 'L' || b2 == 'U' || b2 == 'u') {
    length = 2;
  } else if (b2 == '8' && ByteBefore(x, at, 3) == 'u') {
    length = 3;
  }
  return !NameChars[static_cast<unsigned char>(ByteBefore(x, at, length + 1))];
}

// Whether a name from At on is one of Harbour's function macros.
bool IsFuncMacro(std::string_view name) {
  return name == "HB_FUNC" || name == "HB_FUNC_STATIC" || name == "HB_FUNC_TRANSLATE";
}

// Tags only, outside the macros and preprocessor lines: passes over code whose tokens cannot
// matter, line ends, names and numbers included, from I to the next byte the lexer must see,
// where it stops, unless a string begins there, which it takes. Whether a line held nothing
// but blanks before a place is told by the bytes before it, when the place matters: at a '#',
// and where the run ends.
size_t SkipRun(Context& x, size_t i) {
  CScan& s = x.Scan;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(x.Data);
  const size_t from = i;
  const bool carried = i == x.From && s.RunAtEnd;  // the run goes on from the last range
  s.RunAtEnd = false;
  // Whether nothing but blanks stood on the line before At: back over blanks to a line end, or
  // to the run's start, where the scanner's word holds.
  const auto blankBefore = [&](size_t at) {
    size_t k = at;
    while (k > from && Classes[p[k - 1]] == Blank) --k;
    return k > from ? Classes[p[k - 1]] == LineEnd : s.LineBlank;
  };
  while (true) {
    // Where a string, comment, preprocessor line or splice may begin, or a name or number begins
    // that must be read: HB_FUNC's name, a number, whose quotes are digit separators.
    i = FindFirstOrIn<'0', '9', '"', '\'', '/', '#', '\\', 'H'>(x.Data, i, x.To);
    if (i == x.To) {
      s.LineBlank = blankBefore(i);
      s.RunAtEnd = true;
      return i;
    }
    const char c = x.Data[i];
    if ((c == 'H' || (c >= '0' && c <= '9')) &&
        NameChars[static_cast<unsigned char>(ByteBefore(x, i, 1))]) {
      ++i;  // inside a name
      continue;
    }
    if (c == 'H') {
      size_t end = i + 1;
      while (end < x.To && NameChars[p[end]]) ++end;
      if (end < x.To && !IsFuncMacro(std::string_view(x.Data + i, end - i))) {
        i = end;  // a name of no macro, whole in the range
        continue;
      }
      s.LineBlank = false;
      return i;  // the lexer reads it
    }
    if (c >= '0' && c <= '9') {
      // A number, read as the lexer reads it; it stops at a quote, which may be a separator.
      size_t end = i + 1;
      char last = c;
      for (; end < x.To; ++end) {
        if (!GoesOnNumber(p[end], last)) break;
        last = static_cast<char>(p[end]);
      }
      if (end < x.To && p[end] != '\'' && p[end] != '"') {
        i = end;
        continue;
      }
      s.LineBlank = false;
      if (end < x.To && p[end] == '"') {  // the number's letters are no string's prefix
        s.Mode = CMode::String;
        s.Quote = '"';
        return end + 1;
      }
      s.LastByte = last;
      if (end == x.To) {
        s.Mode = CMode::Number;
        return end;
      }
      s.Mode = CMode::NumberQuote;
      return end + 1;
    }
    if (c == '/' && i + 1 < x.To && x.Data[i + 1] != '/' && x.Data[i + 1] != '*') {
      ++i;  // a division
      continue;
    }
    if (c == '#' && !blankBefore(i)) {
      ++i;  // no directive: a '#' in code
      continue;
    }
    if (c == '"' || c == '\'') {
      s.LineBlank = false;
      if (c == '"' && RawPrefixBefore(x, i, from, carried)) {
        s.Mode = CMode::RawOpen;
        s.DelimiterLength = 0;
      } else {
        s.Mode = CMode::String;
        s.Quote = c;
      }
      return i + 1;
    }
    s.LineBlank = blankBefore(i);
    return i;  // the lexer takes it: '#', '/', a splice
  }
}

size_t InCode(Context& x, size_t i) {
  CScan& s = x.Scan;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(x.Data);
  while (i < x.To) {
    if (x.Sink.Reference == nullptr && s.Step == CStep::None && !s.InDirective) {
      i = SkipRun(x, i);
      if (i == x.To || s.Mode != CMode::Code) return i;
    }
    const unsigned char c = p[i];
    switch (Classes[c]) {
      case Blank:
        i = SkipAll<' ', '\t'>(x.Data, i + 1, x.To);
        break;
      case LineEnd:
        s.InDirective = false;
        s.LineBlank = true;
        i = TakeLineEnd(x, i);
        break;
      case NameStart:
        s.LineBlank = false;
        if (s.InDirective) {  // the name a macro may hold stays where it is
          s.Mode = CMode::DirectiveName;
          s.PrefixLength = 0;
          return i;
        }
        AtToken(x, 'a');
        BeginName(s.Word, i);
        ++i;
        while (i < x.To && NameChars[p[i]]) ++i;
        if (i == x.To) {
          s.Mode = CMode::Name;
          return i;
        }
        i += NameRead(x, i);
        if (s.Mode != CMode::Code) return i;
        break;
      case Digit:
        s.LineBlank = false;
        if (!s.InDirective) AtToken(x, '0');
        s.Mode = CMode::Number;
        s.LastByte = static_cast<char>(c);
        return i + 1;
      case Quote:
        s.LineBlank = false;
        if (!s.InDirective) AtToken(x, '"');
        s.Mode = CMode::String;
        s.Quote = static_cast<char>(c);
        return i + 1;
      case Slash:
        s.Mode = CMode::Slash;
        return i + 1;
      case Backslash:
        s.Mode = CMode::Splice;
        return i + 1;
      case Hash:
        if (s.LineBlank && !s.InDirective) {
          s.InDirective = true;
          s.LineBlank = false;
          ++i;
          break;
        }
        [[fallthrough]];
      default:
        s.LineBlank = false;
        if (!s.InDirective) AtToken(x, static_cast<char>(c));
        ++i;
        break;
    }
  }
  return i;
}

size_t InName(Context& x, size_t i) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(x.Data);
  while (i < x.To && NameChars[p[i]]) ++i;
  if (i < x.To) i += NameRead(x, i);
  return i;
}

size_t InDirectiveName(Context& x, size_t i) {
  CScan& s = x.Scan;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(x.Data);
  for (; i < x.To && NameChars[p[i]]; ++i)
    if (s.PrefixLength < sizeof s.Prefix) s.Prefix[s.PrefixLength++] = x.Data[i];
  if (i == x.To) return i;
  s.Mode = CMode::Code;
  return i + StringAfter(s, std::string_view(s.Prefix, s.PrefixLength), x.Data[i]);
}

size_t InNumber(Context& x, size_t i) {
  CScan& s = x.Scan;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(x.Data);
  while (i < x.To) {
    const unsigned char c = p[i];
    if (GoesOnNumber(c, s.LastByte)) {
      s.LastByte = static_cast<char>(c);
    } else if (c == '\'') {
      s.Mode = CMode::NumberQuote;
      return i + 1;
    } else {
      s.Mode = CMode::Code;
      return i;
    }
    ++i;
  }
  return i;
}

size_t InNumberQuote(Context& x, size_t i) {
  CScan& s = x.Scan;
  if (NameChars[static_cast<unsigned char>(x.Data[i])]) {
    s.Mode = CMode::Number;
    s.LastByte = x.Data[i];
    return i + 1;
  }
  // No digit separator after all: the quote opened a character constant.
  s.Mode = CMode::String;
  s.Quote = '\'';
  return i;
}

size_t InString(Context& x, size_t i) {
  CScan& s = x.Scan;
  // A string ends at its quote, or at its line's end at the latest.
  i = s.Quote == '"' ? FindFirst<'"', '\\', '\r', '\n'>(x.Data, i, x.To)
                     : FindFirst<'\'', '\\', '\r', '\n'>(x.Data, i, x.To);
  if (i == x.To) return i;
  const char c = x.Data[i];
  if (c == '\\') {
    s.Mode = CMode::StringEscape;
    return i + 1;
  }
  s.Mode = CMode::Code;
  return c == '\r' || c == '\n' ? i : i + 1;
}

size_t InStringEscape(Context& x, size_t i) {
  x.Scan.Mode = CMode::String;
  const char c = x.Data[i];
  return c == '\r' || c == '\n' ? TakeLineEnd(x, i) : i + 1;
}

size_t InRawOpen(Context& x, size_t i) {
  CScan& s = x.Scan;
  const char c = x.Data[i];
  if (c == '(') {
    s.Mode = CMode::RawString;
    s.Matched = 0;
    return i + 1;
  }
  const bool fits = c != ')' && c != '\\' && c != '"' && c != ' ' && c != '\t' && c != '\r' &&
                    c != '\n' && c != '\v' && c != '\f' && s.DelimiterLength < sizeof s.Delimiter;
  if (!fits) {  // no raw string: read on as an ordinary one
    s.Mode = CMode::String;
    s.Quote = '"';
    return i;
  }
  s.Delimiter[s.DelimiterLength++] = c;
  return i + 1;
}

size_t InRawString(Context& x, size_t i) {
  CScan& s = x.Scan;
  while (i < x.To) {
    if (s.Matched == 0) {
      const void* close = std::memchr(x.Data + i, ')', x.To - i);
      if (close == nullptr) return x.To;
      i = static_cast<size_t>(static_cast<const char*>(close) - x.Data) + 1;
      s.Matched = 1;
      continue;
    }
    const char c = x.Data[i++];
    if (s.Matched <= s.DelimiterLength) {
      if (c == s.Delimiter[s.Matched - 1])
        ++s.Matched;
      else
        s.Matched = c == ')' ? 1 : 0;
    } else if (c == '"') {
      s.Mode = CMode::Code;
      return i;
    } else {
      s.Matched = c == ')' ? 1 : 0;
    }
  }
  return i;
}

// The body goes on from I: a '*' before it opened the comment, or was looked at already. A '*'
// that ends the range may have its '/' in the next.
size_t InBlockComment(Context& x, size_t i) {
  size_t end;
  if (FindCommentEnd(x.Data, i, x.To, end)) {
    x.Scan.Mode = CMode::Code;
    return end;
  }
  if (x.To > i && x.Data[x.To - 1] == '*') x.Scan.Mode = CMode::BlockStar;
  return x.To;
}

size_t InBlockStar(Context& x, size_t i) {
  const char c = x.Data[i];
  if (c == '/') {
    x.Scan.Mode = CMode::Code;
    return i + 1;
  }
  if (c != '*') x.Scan.Mode = CMode::BlockComment;
  return i + 1;
}

size_t InLineComment(Context& x, size_t i) {
  i = FindFirst<'\\', '\r', '\n'>(x.Data, i, x.To);
  if (i == x.To) return i;
  if (x.Data[i] == '\\') {
    x.Scan.Mode = CMode::LineEscape;
    return i + 1;
  }
  x.Scan.Mode = CMode::Code;  // Code takes the line end
  return i;
}

size_t InLineEscape(Context& x, size_t i) {
  x.Scan.Mode = CMode::LineComment;
  const char c = x.Data[i];
  return c == '\r' || c == '\n' ? TakeLineEnd(x, i) : i;
}

size_t InSlash(Context& x, size_t i) {
  CScan& s = x.Scan;
  const char c = x.Data[i];
  if (c == '/') {
    s.Mode = CMode::LineComment;
    return i + 1;
  }
  if (c == '*') {
    s.Mode = CMode::BlockComment;
    return i + 1;
  }
  s.Mode = CMode::Code;
  s.LineBlank = false;
  if (!s.InDirective) AtToken(x, '/');
  return i;
}

size_t InSplice(Context& x, size_t i) {
  CScan& s = x.Scan;
  s.Mode = CMode::Code;
  const char c = x.Data[i];
  if (c == '\r' || c == '\n') return TakeLineEnd(x, i);  // the next line goes on with this one
  s.LineBlank = false;
  if (!s.InDirective) AtToken(x, '\\');
  return i;
}

}  // namespace

void StartCScan(CScan& scan) { scan = CScan{}; }

void ScanC(CScan& scan, LineTrack& track, const ReaderSink& sink, const char* data, size_t from,
           size_t to) {
  Context x{scan, track, sink, data, from, to};
  size_t i = from;
  if (scan.SkipLf && i < to) {
    scan.SkipLf = false;
    if (data[i] == '\n') ++i;
  }
  while (i < to) {
    switch (scan.Mode) {
      case CMode::Code:
        i = InCode(x, i);
        break;
      case CMode::Name:
        i = InName(x, i);
        break;
      case CMode::DirectiveName:
        i = InDirectiveName(x, i);
        break;
      case CMode::Number:
        i = InNumber(x, i);
        break;
      case CMode::NumberQuote:
        i = InNumberQuote(x, i);
        break;
      case CMode::String:
        i = InString(x, i);
        break;
      case CMode::StringEscape:
        i = InStringEscape(x, i);
        break;
      case CMode::RawOpen:
        i = InRawOpen(x, i);
        break;
      case CMode::RawString:
        i = InRawString(x, i);
        break;
      case CMode::BlockComment:
        i = InBlockComment(x, i);
        break;
      case CMode::BlockStar:
        i = InBlockStar(x, i);
        break;
      case CMode::LineComment:
        i = InLineComment(x, i);
        break;
      case CMode::LineEscape:
        i = InLineEscape(x, i);
        break;
      case CMode::Slash:
        i = InSlash(x, i);
        break;
      case CMode::Splice:
        i = InSplice(x, i);
        break;
    }
  }
}

void EndCBlock(CScan& scan, LineTrack& track, const char* data, size_t size) {
  for (size_t k = size < 4 ? size : 4; k > 0; --k) {  // the last four bytes read
    std::memmove(scan.Tail, scan.Tail + 1, 3);
    scan.Tail[3] = data[size - k];
  }
  if (scan.Mode == CMode::Name)
    KeepNamePart(scan.Word, data, size);
  else if (scan.Step == CStep::Named || scan.Step == CStep::Closed)
    CaptureName(scan.Word, track, data);
}

void FinishCScan(CScan& scan, LineTrack& track, const ReaderSink& sink, const char* data) {
  Context x{scan, track, sink, data, 0, 0};
  if (scan.Mode == CMode::Name) NameRead(x, 0);
  if (scan.Step == CStep::Named)
    HandOnHeld(x, false);
  else if (scan.Step == CStep::Closed)
    HandOnHeld(x, true);
  scan.Step = CStep::None;
}

void EnterCDirective(CScan& scan) {
  scan.Mode = CMode::Code;
  scan.InDirective = true;
  scan.LineBlank = false;
}
