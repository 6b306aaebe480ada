// Fuzzes the Pascal reader on any bytes. The input's first bytes choose where the text is cut
// into blocks, the rest is the text. Fed in those blocks it must hand on exactly what it hands
// on fed whole; without references it must hand on the same tags as with them; every name it
// hands on must lie wholly in code, as a plain model of comments and strings classes each
// byte; and every line, line start, head and the line count must be those of a plain count
// of the text's line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "lang/pascal_reader.h"

namespace {

struct Handed {
  bool Tag;
  std::string Name, Scope, Head;
  char Kind;
  ScopeKind ScopeIs;
  uint64_t Line, LineStart;
  bool operator==(const Handed&) const = default;
};

std::string Describe(const Handed& h) {
  return std::string(h.Tag ? "tag " : "ref ") + (h.Kind ? std::string(1, h.Kind) : "") + " " +
         h.Scope + "|" + Printable(h.Name) + " line " + std::to_string(h.Line) + " at " +
         std::to_string(h.LineStart) + " head " + Printable(h.Head);
}

std::string DescribeAll(const std::vector<Handed>& all) {
  std::string text;
  for (const Handed& h : all) text += "  " + Describe(h) + "\n";
  return text;
}

void Note(void* context, const Found& found, bool tag) {
  static_cast<std::vector<Handed>*>(context)->push_back(
      {tag, std::string(found.Name), std::string(found.Scope), std::string(found.Head),
       found.Kind, found.ScopeIs, found.Line, found.LineStart});
}
void OnTag(void* context, const Found& found) { Note(context, found, true); }
void OnReference(void* context, const Found& found) { Note(context, found, false); }

std::vector<Handed> ReadIn(std::string_view text, const std::vector<size_t>& cuts, bool refs,
                           uint64_t& lines) {
  static PascalReader reader;
  std::vector<Handed> handed;
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Reference = refs ? OnReference : nullptr;
  sink.Context = &handed;
  StartPascal(reader, sink);
  size_t at = 0;
  for (size_t cut : cuts) {
    if (cut <= at || cut > text.size()) continue;
    ReadPascal(reader, text.data() + at, cut - at);
    at = cut;
  }
  ReadPascal(reader, text.data() + at, text.size() - at);
  EndPascal(reader);
  lines = LinesOf(reader.Track);
  return handed;
}

// What each byte is to the plain model: code, or part of a comment or a string.
std::vector<bool> CodeBytes(std::string_view t) {
  std::vector<bool> code(t.size(), true);
  size_t i = 0;
  const auto mark = [&code](size_t from, size_t to) {
    for (size_t k = from; k < to && k < code.size(); ++k) code[k] = false;
  };
  while (i < t.size()) {
    const char c = t[i];
    const char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '{') {
      const size_t close = t.find('}', i + 1);
      const size_t to = close == std::string_view::npos ? t.size() : close + 1;
      mark(i, to);
      i = to;
    } else if (c == '(' && next == '*') {
      const size_t close = t.find("*)", i + 2);
      const size_t to = close == std::string_view::npos ? t.size() : close + 2;
      mark(i, to);
      i = to;
    } else if (c == '/' && next == '/') {
      size_t to = i;
      while (to < t.size() && t[to] != '\r' && t[to] != '\n') ++to;
      mark(i, to);
      i = to;
    } else if (c == '\'') {
      size_t to = i + 1;
      while (to < t.size() && t[to] != '\r' && t[to] != '\n') {
        if (t[to] == '\'') {
          if (to + 1 < t.size() && t[to + 1] == '\'') {
            to += 2;
            continue;
          }
          ++to;
          break;
        }
        ++to;
      }
      mark(i, to);
      i = to;
    } else {
      ++i;
    }
  }
  return code;
}

// The line and line start of each byte, and the text's line count.
struct LineModel {
  std::vector<uint64_t> Line, Start;
  uint64_t Lines = 0;
};

LineModel LinesOfText(std::string_view t) {
  LineModel model;
  uint64_t line = 1, start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    model.Line.push_back(line);
    model.Start.push_back(start);
    if (t[i] == '\r' || (t[i] == '\n' && (i == 0 || t[i - 1] != '\r'))) ++line;
    if (t[i] == '\r' || t[i] == '\n') start = i + 1;
  }
  model.Lines = line - 1 + (start < t.size() ? 1 : 0);
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const size_t cutCount = input.Take() % 8;
  std::vector<size_t> cuts;
  size_t at = 0;
  for (size_t i = 0; i < cutCount; ++i) {
    at += 1 + input.Take() % 64;
    cuts.push_back(at);
  }
  const std::string_view text = input.Rest();

  uint64_t wholeLines = 0, cutLines = 0, quietLines = 0;
  const std::vector<Handed> whole = ReadIn(text, {}, true, wholeLines);
  const std::vector<Handed> cut = ReadIn(text, cuts, true, cutLines);
  FUZZ_CHECK(cut == whole, "fed whole:\n" + DescribeAll(whole) + "fed in blocks:\n" + DescribeAll(cut));
  FUZZ_CHECK(cutLines == wholeLines, "lines " + std::to_string(cutLines) + " and " +
                                         std::to_string(wholeLines));

  std::vector<Handed> tags;
  for (const Handed& h : whole)
    if (h.Tag) tags.push_back(h);
  const std::vector<Handed> quiet = ReadIn(text, cuts, false, quietLines);
  FUZZ_CHECK(quiet == tags, "tags with references:\n" + DescribeAll(tags) +
                                "tags alone:\n" + DescribeAll(quiet));

  const std::vector<bool> code = CodeBytes(text);
  const LineModel lines = LinesOfText(text);
  FUZZ_CHECK(wholeLines == lines.Lines, "lines " + std::to_string(wholeLines) + ", counted " +
                                            std::to_string(lines.Lines));
  for (const Handed& h : whole) {
    FUZZ_CHECK(!h.Name.empty() && h.Name.size() <= MaxName, Describe(h));
    FUZZ_CHECK(h.Kind == 0 || h.Tag, Describe(h));
    // The head runs from the line's start through the name's end, unless it is cut.
    const uint64_t end = h.LineStart + h.Head.size();
    FUZZ_CHECK(end <= text.size() && text.substr(h.LineStart, h.Head.size()) == h.Head,
               Describe(h));
    if (h.Head.size() == MaxHead) continue;
    // The name ends the head; a unit's name joined from parts on several lines keeps the line
    // and head of the part it begins with.
    std::string last = h.Name;
    if (h.Kind == 'u' && h.Name.find('.') != std::string::npos) {
      size_t begin = 0;
      for (;;) {
        const size_t dot = h.Name.find('.', begin);
        const std::string part = h.Name.substr(begin, dot == std::string::npos ? dot : dot - begin);
        if (h.Head.size() >= part.size() &&
            h.Head.compare(h.Head.size() - part.size(), part.size(), part) == 0)
          last = part;
        if (dot == std::string::npos) break;
        begin = dot + 1;
      }
    }
    FUZZ_CHECK(h.Head.size() >= last.size() &&
                   h.Head.compare(h.Head.size() - last.size(), last.size(), last) == 0,
               Describe(h));
    const uint64_t from = end - last.size();
    for (uint64_t k = from; k < end; ++k)
      FUZZ_CHECK(code[k], "a name not in code: " + Describe(h) + "\nin " + Printable(text));
    FUZZ_CHECK(lines.Line[from] == h.Line && lines.Start[from] == h.LineStart,
               Describe(h) + ": counted line " + std::to_string(lines.Line[from]) + " at " +
                   std::to_string(lines.Start[from]));
  }
  return 0;
}
