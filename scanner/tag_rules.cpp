#include "scanner/tag_rules.h"

#include <array>
#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether Word is Keyword (all lower case) in any letter case.
bool Is(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Lower(word[i]) != keyword[i]) return false;
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool StartsName(char c) { return IsLetter(c) || c == '_'; }
bool InName(char c) { return StartsName(c) || (c >= '0' && c <= '9') || c == '.'; }

// What may follow a name: the line's end, a space, or one of these.
constexpr std::array<bool, 256> AfterName = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '(', ';', ':', '<', '{', '/', '&'}) table[c] = true;
  return table;
}();

// The words of a line, one after the other.
struct Words {
  std::string_view Line;
  size_t At = 0;

  // The next word, or empty at the line's end.
  std::string_view Next() {
    while (At < Line.size() && Line[At] == ' ') ++At;
    const size_t start = At;
    while (At < Line.size() && Line[At] != ' ') ++At;
    return Line.substr(start, At - start);
  }
};

// The name that stands after a keyword, from At on: one or more spaces, an optional "&", then
// a letter or "_" and the name's characters, ending where a name may end. Empty when anything
// else stands there; At moves past the name.
std::string_view NameAt(std::string_view line, size_t& at) {
  size_t p = at;
  if (p >= line.size() || line[p] != ' ') return {};
  while (p < line.size() && line[p] == ' ') ++p;
  if (p < line.size() && line[p] == '&') ++p;  // Pascal's escape of a name that is a keyword
  if (p >= line.size() || !StartsName(line[p])) return {};
  const size_t start = p;
  while (p < line.size() && InName(line[p])) ++p;
  if (p < line.size() && !AfterName[static_cast<unsigned char>(line[p])]) return {};
  at = p;
  return line.substr(start, p - start);
}

// 'f' or 'p' for the keywords that name a routine; 0 for any other word. Constructors and
// destructors are procedures. Qualified: only the four of the report, which STATIC, INIT and
// EXIT may stand before.
char RoutineKind(std::string_view word, bool qualified) {
  if (Is(word, "function") || Is(word, "func")) return 'f';
  if (Is(word, "procedure") || Is(word, "proc")) return 'p';
  if (!qualified && (Is(word, "constructor") || Is(word, "destructor"))) return 'p';
  return 0;
}

// The words after CLASS that declare no class: Clipper's and Harbour's members of one.
bool IsMemberWord(std::string_view name) {
  for (std::string_view word : {"var", "data", "method", "message", "access", "assign", "property",
                                "threadvar", "classdata", "classvar", "const", "type"})
    if (Is(name, word)) return true;
  return false;
}

// A method's class: after its name, a word CLASS followed by a name.
std::string_view ClassAfter(std::string_view line, size_t at) {
  Words words{line, at};
  for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
    if (!Is(word, "class")) continue;
    size_t p = words.At;
    const std::string_view name = NameAt(line, p);
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace

bool IsPrgName(std::string_view name) {
  return name.size() >= 4 && name[name.size() - 4] == '.' && Is(name.substr(name.size() - 3), "prg");
}

bool FindTag(std::string_view line, bool prg, TagFound& tag) {
  Words words{line};
  const std::string_view first = words.Next();
  tag = TagFound{};
  if (first.empty()) return false;
  size_t at = words.At;  // where the name may begin: after the keyword or CLASS
  if (char kind = RoutineKind(first, false); kind != 0) {
    tag.Kind = kind;
  } else if (Is(first, "static") || Is(first, "init") || Is(first, "exit")) {
    tag.Kind = RoutineKind(words.Next(), true);
    tag.FileScope = Is(first, "static");
    at = words.At;
  } else if (Is(first, "class")) {
    const std::string_view second = words.Next();
    if (Is(second, "function") || Is(second, "procedure") || Is(second, "constructor") ||
        Is(second, "destructor")) {
      tag.Kind = RoutineKind(second, false);
      at = words.At;
    } else if (prg) {
      tag.Kind = 'c';
    }
  } else if (prg && Is(first, "create")) {
    if (Is(words.Next(), "class")) {
      tag.Kind = 'c';
      at = words.At;
    }
  } else if (prg && Is(first, "method")) {
    tag.Kind = 'm';
  }
  if (tag.Kind == 0) return false;
  tag.Name = NameAt(line, at);
  if (tag.Name.empty() || (tag.Kind == 'c' && IsMemberWord(tag.Name))) return false;
  if (tag.Kind == 'm') tag.Class = ClassAfter(line, at);
  return true;
}

bool ParseTagLine(ParsedLine& parsed, bool prg, uint64_t line, Declaration& decl) {
  char* chars = parsed.Line.Chars;
  const int length = parsed.Line.Length;
  for (int i = 0; i < length; ++i) chars[i] = chars[i] == '\t' ? ' ' : chars[i];
  TagFound tag;
  if (!FindTag(parsed.Line.View(), prg, tag)) return false;
  decl = Declaration{};
  decl.Kind = tag.Kind;
  decl.Flags = tag.FileScope ? FileScope : 0;
  SetLine(decl, line);
  if (tag.Name.size() <= DeclName::Capacity && tag.Class.empty()) {
    decl.Name = CutTo<DeclName::Capacity>(tag.Name);
    return true;
  }
  std::memcpy(parsed.FarText, tag.Name.data(), tag.Name.size());
  std::memcpy(parsed.FarText + tag.Name.size(), tag.Class.data(), tag.Class.size());
  SetFarText(decl, parsed.FarText, tag.Name.size(), tag.Class.size());
  return true;
}
