// A plain model of C text for the readers' fuzz targets: what each byte of a line is (code, a
// comment, a string or character constant, a preprocessor line), a line at a time, the state
// carried from line to line. Slow and simple on purpose: it looks at a whole line with the
// bytes after each one in view, where the C scanner sees a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum ModelKind : uint8_t { InCode, InComment, InString, InDirective };

struct CTextModel {
  enum Mode : uint8_t { Code, BlockComment, LineComment, String, RawString };
  Mode State = Code;
  char Quote = 0;
  std::string RawEnd;      // ")delimiter\"" that ends the raw string
  bool Directive = false;  // in a preprocessor line
  bool LineBlank = true;   // only blanks yet on the line: a '#' begins a directive
};

inline bool IsCNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '$' || static_cast<unsigned char>(c) >= 128;
}

// How long the line end at At is (CR LF, CR, LF), or 0.
inline size_t LineEndLength(std::string_view s, size_t at) {
  if (at < s.size() && s[at] == '\r') return at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
  return at < s.size() && s[at] == '\n' ? 1 : 0;
}

// Classifies Line[From, size) into Kinds (one for each byte of Line): a line with its line end,
// or the source's last line without one.
inline void ClassifyCLine(CTextModel& m, std::string_view line, size_t from, ModelKind* kinds) {
  size_t end = line.size();  // where the line's own bytes end, before its line end
  while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
  // A backslash right before the line end joins the next line to this one, in code and in a
  // line comment (in a string it may be escaped itself).
  const bool endsInBackslash = end > 0 && line[end - 1] == '\\' && end < line.size();
  bool joined = false;
  const auto mark = [&](size_t a, size_t b, ModelKind kind) {
    for (size_t k = a; k < b && k < line.size(); ++k) kinds[k] = kind;
  };
  size_t i = from;
  while (i < end) {
    const char c = line[i];
    const ModelKind here = m.Directive ? InDirective : InCode;
    switch (m.State) {
      case CTextModel::BlockComment: {
        const size_t close = line.find("*/", i);
        if (close == std::string_view::npos || close >= end) {
          mark(i, end, InComment);
          i = end;
        } else {
          mark(i, close + 2, InComment);
          i = close + 2;
          m.State = CTextModel::Code;
        }
        continue;
      }
      case CTextModel::LineComment:
        mark(i, end, InComment);
        i = end;
        joined = endsInBackslash;
        continue;
      case CTextModel::RawString: {
        const size_t close = line.find(m.RawEnd, i);
        if (close == std::string_view::npos) {
          mark(i, line.size(), InString);
          return;
        }
        mark(i, close + m.RawEnd.size(), InString);
        i = close + m.RawEnd.size();
        m.State = CTextModel::Code;
        continue;
      }
      case CTextModel::String: {
        size_t k = i;
        bool escapedEnd = false;  // a backslash takes the line end: the string goes on
        while (k < end && line[k] != m.Quote) {
          if (line[k] == '\\' && k + 1 == end) {
            escapedEnd = end < line.size();
            k = end;
          } else {
            k += line[k] == '\\' ? 2 : 1;
          }
        }
        if (k >= end) {  // the line's end ends the string, unless a backslash takes it
          mark(i, end, InString);
          if (escapedEnd) return;
          i = end;
          m.State = CTextModel::Code;
        } else {
          mark(i, k + 1, InString);
          i = k + 1;
          m.State = CTextModel::Code;
        }
        continue;
      }
      case CTextModel::Code:
        break;
    }
    if (c == '\\' && i + 1 == end && endsInBackslash) {
      mark(i, i + 1, here);
      joined = true;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < end && (line[i + 1] == '*' || line[i + 1] == '/')) {
      m.State = line[i + 1] == '*' ? CTextModel::BlockComment : CTextModel::LineComment;
      mark(i, i + 2, InComment);
      i += 2;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '#' && m.LineBlank && !m.Directive) {
      m.Directive = true;
      m.LineBlank = false;
      mark(i, i + 1, InDirective);
      ++i;
      continue;
    }
    m.LineBlank = false;
    if (c >= '0' && c <= '9') {  // a number, with its exponent's sign and digit separators
      size_t k = i + 1;
      while (k < end) {
        const char d = line[k];
        const char b = line[k - 1];
        if (IsCNameByte(d) || d == '.')
          ++k;
        else if ((d == '+' || d == '-') && (b == 'e' || b == 'E' || b == 'p' || b == 'P'))
          ++k;
        else if (d == '\'' && k + 1 < end && IsCNameByte(line[k + 1]))
          k += 2;
        else
          break;
      }
      mark(i, k, here);
      i = k;
      continue;
    }
    if (IsCNameByte(c)) {
      size_t k = i;
      while (k < end && IsCNameByte(line[k])) ++k;
      const std::string_view name = line.substr(i, k - i);
      mark(i, k, here);
      i = k;
      if (k < end && line[k] == '"' &&
          (name == "R" || name == "LR" || name == "uR" || name == "UR" || name == "u8R")) {
        size_t open = k + 1;  // R"delimiter( ... )delimiter", the delimiter up to 16 bytes
        while (open < end && open - k - 1 < 16 && line[open] != '(' && line[open] != ')' &&
               line[open] != '\\' && line[open] != '"' && line[open] != ' ' && line[open] != '\t' &&
               line[open] != '\v' && line[open] != '\f')
          ++open;
        if (open < end && line[open] == '(') {
          m.RawEnd = ")" + std::string(line.substr(k + 1, open - k - 1)) + "\"";
          m.State = CTextModel::RawString;
          mark(k, open + 1, InString);
          i = open + 1;
        }
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      m.State = CTextModel::String;
      m.Quote = c;
      mark(i, i + 1, InString);
      ++i;
      continue;
    }
    mark(i, i + 1, here);
    ++i;
  }
  // The line's end, unless a backslash joins the next line to it or a comment or raw string
  // runs on past it: a string, a preprocessor line and a line comment end with it.
  if (m.State == CTextModel::String) m.State = CTextModel::Code;  // no backslash took the end
  if (end < line.size() && !joined &&
      (m.State == CTextModel::Code || m.State == CTextModel::LineComment)) {
    m.Directive = false;
    m.LineBlank = true;
    m.State = CTextModel::Code;
  }
}
