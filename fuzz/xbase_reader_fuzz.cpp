// Fuzzes the xBase reader. The source goes through it whole and in blocks cut where the input
// says; both must hand on the same tags and references, tags only must hand on the same tags,
// and the line count must be the line reader's. Every name handed on must stand in the source
// where its line start and head say, in the source's order, and wholly in code as a plain
// model tells code from comments, strings and directives: a #define's or #command's name in a
// directive line, any other name in code, the C of a dump section told by the model of C text.
//
// Input: a byte K, then K bytes of block sizes (0 standing for 1), used in turn; the rest is
// the source.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/c_text_model.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_checks.h"
#include "lang/xbase_reader.h"

namespace {

struct Kept {
  std::string Name, Scope, Head;
  uint64_t Line, LineStart;
  char Kind;
  bool FileScope;
  ScopeKind ScopeIs;
  bool operator==(const Kept&) const = default;
};

std::string Describe(const Kept& k) {
  return std::string(1, k.Kind ? k.Kind : 'R') + " " + Printable(k.Name) + " line " +
         std::to_string(k.Line) + " at " + std::to_string(k.LineStart) + " head " +
         Printable(k.Head) + (k.Scope.empty() ? "" : " class:" + Printable(k.Scope)) +
         (k.FileScope ? " file:" : "");
}

std::string Describe(const std::vector<Kept>& founds) {
  std::string text;
  for (const Kept& k : founds) text += "  " + Describe(k) + "\n";
  return text;
}

void Keep(void* context, const Found& found) {
  static_cast<std::vector<Kept>*>(context)->push_back(
      {std::string(found.Name), std::string(found.Scope), std::string(found.Head), found.Line,
       found.LineStart, found.Kind, found.FileScope, found.ScopeIs});
}

XbaseReader TheReader;

std::vector<Kept> Read(std::string_view source, std::string_view sizes, bool references,
                       uint64_t& lines) {
  std::vector<Kept> founds;
  ReaderSink sink{Keep, references ? Keep : nullptr, &founds};
  StartXbase(TheReader, sink);
  size_t turn = 0;
  for (size_t at = 0; at < source.size();) {
    size_t size = sizes.empty() ? source.size()
                                : static_cast<unsigned char>(sizes[turn++ % sizes.size()]);
    if (size == 0) size = 1;
    if (size > source.size() - at) size = source.size() - at;
    ReadXbase(TheReader, source.data() + at, size);
    at += size;
  }
  EndXbase(TheReader);
  lines = LinesOf(TheReader.Track);
  return founds;
}

// The model of xBase text, a line at a time.

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameByte(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Whether Word is Keyword (upper case), whole or cut to no fewer than Least letters.
bool Is(std::string_view word, std::string_view keyword, size_t least) {
  if (word.size() < least || word.size() > keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(word[i]) != keyword[i]) return false;
  return true;
}
bool Is(std::string_view word, std::string_view keyword) {
  return Is(word, keyword, keyword.size());
}

// Whether a line of a dump section (Dump) or text stream ends it, and where what follows its
// words begins: blanks, "#", "pragma", the word, then the line's end, ';' or a comment.
bool EndsSection(std::string_view line, bool dump, size_t& tail, bool& sawHash) {
  size_t i = 0;
  const auto blanks = [&] {
    while (i < line.size() && IsBlank(line[i])) ++i;
  };
  const auto word = [&](std::string_view w) {
    if (line.size() - i < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (Upper(line[i + k]) != w[k]) return false;
    i += w.size();
    return i >= line.size() ||
           !(IsNameByte(line[i]) || static_cast<unsigned char>(line[i]) >= 128);
  };
  sawHash = false;
  blanks();
  if (i < line.size() && line[i] == '#') {
    sawHash = true;
    ++i;
    blanks();
    if (!word("PRAGMA")) return false;
    blanks();
    if (!word(dump ? "ENDDUMP" : "__ENDTEXT")) return false;
  } else if (dump || !word("ENDTEXT")) {
    return false;
  }
  blanks();
  tail = i;
  if (i >= line.size() || line[i] == '\r' || line[i] == '\n' || line[i] == ';') return true;
  return i + 1 < line.size() && ((line[i] == '/' && (line[i + 1] == '/' || line[i + 1] == '*')) ||
                                 (line[i] == '&' && line[i + 1] == '&'));
}

enum class Last { None, Name, Number, Close, String, Other };

struct Token {
  bool Word;
  std::string Text;
};

struct XbaseModel {
  enum Section { Xbase, Dump, Text } In = Xbase, Next = Xbase;
  bool InBlock = false;
  bool Continued = false;
  bool SemiPending = false;
  bool Directive = false;
  bool LineBegun = false;
  Last LastToken = Last::None;
  std::vector<Token> Tokens;  // the statement's first three
  CTextModel C;
};

void EndStatement(XbaseModel& m) {
  const std::vector<Token>& t = m.Tokens;
  if (!m.Directive && !t.empty() && t[0].Word && Is(t[0].Text, "TEXT") &&
      (t.size() == 1 || (t[1].Word && (Is(t[1].Text, "TO") || Is(t[1].Text, "INTO")))))
    m.Next = XbaseModel::Text;
  if (m.Directive && t.size() >= 3 && t[1].Word && Is(t[1].Text, "PRAGMA", 4) && t[2].Word) {
    if (Is(t[2].Text, "BEGINDUMP", 4))
      m.Next = XbaseModel::Dump;
    else if (Is(t[2].Text, "__TEXT", 4) || Is(t[2].Text, "__STREAM", 4) ||
             Is(t[2].Text, "__CSTREAM", 4))
      m.Next = XbaseModel::Text;
  }
  m.Tokens.clear();
  m.Directive = false;
  m.LastToken = Last::None;
}

void AddToken(XbaseModel& m, bool word, std::string_view text) {
  if (m.Tokens.size() < 3) m.Tokens.push_back({word, std::string(text)});
}

// Classifies the xBase line Line[From, End) (End before its line end, if any).
void ClassifyXbaseLine(XbaseModel& m, std::string_view line, size_t from, size_t end,
                       ModelKind* kinds) {
  const auto mark = [&](size_t a, size_t b, ModelKind kind) {
    for (size_t k = a; k < b && k < line.size(); ++k) kinds[k] = kind;
  };
  size_t i = from;
  while (i < end) {
    if (m.InBlock) {
      const size_t close = line.find("*/", i);
      if (close == std::string_view::npos || close + 2 > end) {
        mark(i, end, InComment);
        return;
      }
      mark(i, close + 2, InComment);
      m.InBlock = false;
      i = close + 2;
      continue;
    }
    const char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    const bool first = !m.LineBegun;
    m.LineBegun = true;
    if (c == '*' && first && !m.Continued) {
      mark(i, end, InComment);
      return;
    }
    if (c == '/' && i + 1 < end && line[i + 1] == '*') {
      m.InBlock = true;
      mark(i, i + 2, InComment);
      i += 2;
      continue;
    }
    if ((c == '/' && i + 1 < end && line[i + 1] == '/') ||
        (c == '&' && i + 1 < end && line[i + 1] == '&')) {
      mark(i, end, InComment);
      return;
    }
    if (c == ';') {
      if (m.SemiPending && !m.Directive) EndStatement(m);
      m.SemiPending = true;
      ++i;
      continue;
    }
    if (m.SemiPending) {  // a token after a ';' on its line: a new statement, but in a directive
      m.SemiPending = false;
      if (!m.Directive) EndStatement(m);
    }
    const bool start = m.Tokens.empty() && !m.Directive;
    if (start && c == '#') m.Directive = true;
    const ModelKind here = m.Directive ? InDirective : InCode;
    if (IsNameStart(c)) {
      size_t k = i;
      while (k < end && IsNameByte(line[k])) ++k;
      const std::string_view name = line.substr(i, k - i);
      if (start && Is(name, "NOTE")) {
        mark(i, end, InComment);
        return;
      }
      if (k - i == 1 && k < end && line[k] == '"' &&
          (Upper(c) == 'E' || Upper(c) == 'D' || Upper(c) == 'T')) {
        size_t q = k + 1;
        while (q < end && line[q] != '"') q += Upper(c) == 'E' && line[q] == '\\' ? 2 : 1;
        const size_t stop = q < end ? q + 1 : end;
        mark(i, stop, InString);
        AddToken(m, false, "\"");
        m.LastToken = Last::String;
        i = stop;
        continue;
      }
      mark(i, k, here);
      AddToken(m, true, name);
      m.LastToken = Last::Name;
      i = k;
      continue;
    }
    if (c >= '0' && c <= '9') {
      size_t k = i + 1;
      while (k < end && (IsNameByte(line[k]) ||
                         (line[k] == '.' && k + 1 < end && line[k + 1] >= '0' && line[k + 1] <= '9')))
        k += line[k] == '.' ? 2 : 1;
      mark(i, k, here);
      AddToken(m, false, "0");
      m.LastToken = Last::Number;
      i = k;
      continue;
    }
    const bool indexes = m.Directive || m.LastToken == Last::Name ||
                         m.LastToken == Last::Number || m.LastToken == Last::Close ||
                         m.LastToken == Last::String;
    if (c == '"' || c == '\'' || (c == '[' && !indexes)) {
      const char close = c == '[' ? ']' : c;
      size_t q = i + 1;
      while (q < end && line[q] != close) ++q;
      const size_t stop = q < end ? q + 1 : end;
      mark(i, stop, InString);
      AddToken(m, false, "\"");
      m.LastToken = Last::String;
      i = stop;
      continue;
    }
    mark(i, i + 1, here);
    AddToken(m, false, std::string_view(&c, 1));
    // &name: the name follows and tells what the last token is.
    if (!(c == '&' && i + 1 < end && IsNameStart(line[i + 1])))
      m.LastToken = c == ')' || c == ']' || c == '}' ? Last::Close : Last::Other;
    ++i;
  }
}

// The line end after an xBase line (HasEnd: it has one).
void XbaseLineEnd(XbaseModel& m, bool hasEnd) {
  if (!hasEnd) return;
  if (m.InBlock) {  // the comment joins the lines; a ';' before it continued the statement
    if (m.SemiPending) {
      m.SemiPending = false;
      m.Continued = true;
      m.LastToken = Last::None;
    }
    return;
  }
  m.LineBegun = false;
  if (m.SemiPending) {
    m.SemiPending = false;
    m.Continued = true;
    m.LastToken = Last::None;
    return;
  }
  EndStatement(m);
  m.Continued = false;
  if (m.Next != XbaseModel::Xbase) {
    m.In = m.Next;
    m.Next = XbaseModel::Xbase;
    m.C = CTextModel{};
  }
}

struct SourceModel {
  std::vector<ModelKind> Kinds;
  std::vector<uint64_t> Lines;  // from 1
  uint64_t LineCount = 0;
};

SourceModel ModelOf(std::string_view s) {
  SourceModel model;
  model.Kinds.assign(s.size(), InCode);
  model.Lines.assign(s.size(), 0);
  XbaseModel m;
  uint64_t line = 0;
  for (size_t start = 0; start < s.size();) {
    size_t end = start;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    const size_t next = end + LineEndLength(s, end);
    ++line;
    for (size_t k = start; k < next; ++k) model.Lines[k] = line;
    const std::string_view text = s.substr(start, next - start);
    ModelKind* kinds = model.Kinds.data() + start;
    size_t from = 0;
    bool xbase = m.In == XbaseModel::Xbase;
    if (!xbase) {
      size_t tail = 0;
      bool sawHash = false;
      if (EndsSection(text, m.In == XbaseModel::Dump, tail, sawHash)) {
        for (size_t k = 0; k < tail; ++k) kinds[k] = InComment;
        m.In = XbaseModel::Xbase;
        m.LineBegun = true;
        m.Continued = false;
        from = tail;
        xbase = true;
      } else if (m.In == XbaseModel::Dump) {
        if (sawHash && m.C.State == CTextModel::Code) {
          m.C.Directive = true;
          m.C.LineBlank = false;
        }
        ClassifyCLine(m.C, text, 0, kinds);
      } else {
        for (size_t k = 0; k < text.size(); ++k) kinds[k] = InString;
      }
    }
    if (xbase) {
      if (m.InBlock) m.LineBegun = true;
      ClassifyXbaseLine(m, text, from, end - start, kinds);
      XbaseLineEnd(m, next > end);
    }
    start = next;
  }
  model.LineCount = line;
  return model;
}

// Every found stands where it says, in order, wholly in code or, a directive's name, in its
// directive.
void CheckPlaces(std::string_view source, const SourceModel& model,
                 const std::vector<Kept>& founds) {
  size_t previous = 0;
  bool any = false;
  for (const Kept& k : founds) {
    const auto context = [&] { return Describe(k) + "\nin " + Printable(source); };
    FUZZ_CHECK(k.LineStart <= source.size(), context());
    FUZZ_CHECK(k.Head.size() <= MaxHead, context());
    FUZZ_CHECK(source.substr(k.LineStart, k.Head.size()) == k.Head, context());
    FUZZ_CHECK(!k.Name.empty() && k.Name.size() <= MaxName, context());
    FUZZ_CHECK((k.ScopeIs == ScopeKind::Class) == !k.Scope.empty(), context());
    if (k.Head.size() == MaxHead) continue;  // cut: the name's place is past it
    const size_t end = k.LineStart + k.Head.size();
    FUZZ_CHECK(k.Head.size() >= k.Name.size(), context());
    const size_t start = end - k.Name.size();
    FUZZ_CHECK(source.substr(start, k.Name.size()) == k.Name, context());
    FUZZ_CHECK(k.Line == model.Lines[start],
               context() + "\nthe model's line " + std::to_string(model.Lines[start]));
    FUZZ_CHECK(!any || start > previous, context() + "\nout of the source's order");
    previous = start;
    any = true;
    const ModelKind want = k.Kind == 'd' ? InDirective : InCode;
    for (size_t at = start; at < end; ++at)
      FUZZ_CHECK(model.Kinds[at] == want, context() + "\nbyte " + std::to_string(at) +
                                              " is " + std::to_string(model.Kinds[at]) +
                                              " to the model, not " + std::to_string(want));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const std::string_view sizes = input.TakeCounted();
  const std::string_view source = input.Rest();

  const SourceModel model = ModelOf(source);
  const std::vector<Kept> whole =
      CheckedReads<Kept>(source, sizes, model.LineCount, Read,
                         [](const std::vector<Kept>& founds) { return Describe(founds); });
  CheckPlaces(source, model, whole);
  return 0;
}
