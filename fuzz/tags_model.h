// The tag rules of a single line, written out plainly for the whole-scan fuzz target to hold the
// tags file against, for a source that no language's reader reads: the first word a keyword in
// any letter case (after STATIC, INIT or EXIT, or Pascal's CLASS, a routine's keyword), then a
// name after blanks (one & before it passed over) that ends where a name may end.
#pragma once

#include <string>
#include <string_view>

struct ModelTag {
  bool Found = false;
  std::string Name;
  char Kind = 0;
  bool FileScope = false;
};

inline std::string ModelLower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return lower;
}

// 'f', 'p', or 0 for no routine's keyword; Structors says whether constructors count.
inline char ModelRoutine(std::string_view word, bool structors) {
  const std::string w = ModelLower(word);
  if (w == "function" || w == "func") return 'f';
  if (w == "procedure" || w == "proc") return 'p';
  if (structors && (w == "constructor" || w == "destructor")) return 'p';
  return 0;
}

inline ModelTag ModelTagOf(std::string_view line) {
  ModelTag tag;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t at = 0;
  const auto word = [&]() {
    while (at < line.size() && blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    return line.substr(start, at - start);
  };
  const std::string first = ModelLower(word());
  tag.Kind = ModelRoutine(first, true);
  if (tag.Kind == 0 && (first == "static" || first == "init" || first == "exit")) {
    tag.Kind = ModelRoutine(word(), false);
    tag.FileScope = first == "static";
  } else if (tag.Kind == 0 && first == "class") {
    tag.Kind = ModelRoutine(word(), true);
  }
  if (tag.Kind == 0) return tag;
  // The name: after one blank or more, an & passed over, a letter or "_", then letters,
  // digits, "_" and "."; then the line's end, a blank or one of ( ; : < { / &.
  if (at >= line.size() || !blank(line[at])) return tag;
  while (at < line.size() && blank(line[at])) ++at;
  if (at < line.size() && line[at] == '&') ++at;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (at >= line.size() || !letter(line[at])) return tag;
  const size_t start = at;
  while (at < line.size() && (letter(line[at]) || (line[at] >= '0' && line[at] <= '9') || line[at] == '.'))
    ++at;
  if (at < line.size() && !blank(line[at]) && std::string_view("(;:<{/&").find(line[at]) == std::string_view::npos)
    return tag;
  tag.Name = std::string(line.substr(start, at - start));
  tag.Found = true;
  return tag;
}

// The order of the tags file: ASCII letters folded to capitals, then byte by byte.
inline bool ModelTagLess(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto up = [](char c) {
      return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    };
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
  }
  return a.size() < b.size();
}
