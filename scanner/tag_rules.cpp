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

// What each character is to the rules: a blank between words (a tab is a space once the line
// is expanded), one that may begin a name, one that may go on in a name, one that may follow a
// name.
enum : uint8_t { Blank = 1, NameStart = 2, InName = 4, AfterName = 8 };
constexpr std::array<uint8_t, 256> Classes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || c == '_') table[c] |= NameStart | InName;
    if ((c >= '0' && c <= '9') || c == '.') table[c] |= InName;
  }
  table[' '] |= Blank | AfterName;
  table['\t'] |= Blank | AfterName;
  for (unsigned char c : {'(', ';', ':', '<', '{', '/', '&'}) table[c] |= AfterName;
  return table;
}();
bool Has(char c, uint8_t what) { return (Classes[static_cast<unsigned char>(c)] & what) != 0; }

// The words of a line, one after the other.
struct Words {
  std::string_view Line;
  size_t At = 0;

  // The next word, or empty at the line's end.
  std::string_view Next() {
    while (At < Line.size() && Has(Line[At], Blank)) ++At;
    const size_t start = At;
    while (At < Line.size() && !Has(Line[At], Blank)) ++At;
    return Line.substr(start, At - start);
  }
};

// The name that stands after a keyword, from At on: one or more blanks, an optional "&", then
// a letter or "_" and the name's characters, ending where a name may end. Empty when anything
// else stands there; At moves past the name.
std::string_view NameAt(std::string_view line, size_t& at) {
  size_t p = at;
  if (p >= line.size() || !Has(line[p], Blank)) return {};
  while (p < line.size() && Has(line[p], Blank)) ++p;
  if (p < line.size() && line[p] == '&') ++p;  // Pascal's escape of a name that is a keyword
  if (p >= line.size() || !Has(line[p], NameStart)) return {};
  const size_t start = p;
  while (p < line.size() && Has(line[p], InName)) ++p;
  if (p < line.size() && !Has(line[p], AfterName)) return {};
  at = p;
  return line.substr(start, p - start);
}

char KindOf(TagWord word) {
  return word == TagWord::Function ? 'f' : word == TagWord::Procedure || word == TagWord::Structor ? 'p' : 0;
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

TagWord KeywordOf(std::string_view word) {
  // Most first words are no keyword: told by their length and first letter before any compare.
  if (word.size() < 4 || word.size() > 11) return TagWord::Other;
  for (const TagKeyword& keyword : TagKeywords)
    if (keyword.Word.size() == word.size() && keyword.Word[0] == Lower(word[0]) &&
        Is(word, keyword.Word))
      return keyword.Is;
  return TagWord::Other;
}

bool IsPrgName(std::string_view name) {
  return name.size() >= 4 && name[name.size() - 4] == '.' && Is(name.substr(name.size() - 3), "prg");
}

bool FindTag(std::string_view line, bool prg, TagFound& tag) {
  Words words{line};
  tag = TagFound{};
  const TagWord first = KeywordOf(words.Next());
  if (first == TagWord::Other) return false;
  size_t at = words.At;  // where the name may begin: after the keyword or CLASS
  switch (first) {
    case TagWord::Function:
    case TagWord::Procedure:
    case TagWord::Structor:
      tag.Kind = KindOf(first);
      break;
    case TagWord::Static:
    case TagWord::Init:
    case TagWord::Exit: {
      // Only the four of the report follow a qualifier.
      const TagWord second = KeywordOf(words.Next());
      tag.Kind = second == TagWord::Structor ? 0 : KindOf(second);
      tag.FileScope = first == TagWord::Static;
      at = words.At;
      break;
    }
    case TagWord::Class: {
      const std::string_view second = words.Next();
      if (Is(second, "function") || Is(second, "procedure") || Is(second, "constructor") ||
          Is(second, "destructor")) {
        tag.Kind = KindOf(KeywordOf(second));
        at = words.At;
      } else if (prg) {
        tag.Kind = 'c';
      }
      break;
    }
    case TagWord::Create:
      if (prg && Is(words.Next(), "class")) {
        tag.Kind = 'c';
        at = words.At;
      }
      break;
    case TagWord::Method:
      if (prg) tag.Kind = 'm';
      break;
    case TagWord::Other:
      break;
  }
  if (tag.Kind == 0) return false;
  tag.Name = NameAt(line, at);
  if (tag.Name.empty() || (tag.Kind == 'c' && IsMemberWord(tag.Name))) return false;
  if (tag.Kind == 'm') tag.Class = ClassAfter(line, at);
  return true;
}

bool ParseTagLine(ParsedLine& parsed, bool prg, uint64_t line, Declaration& decl, bool heads,
                  uint64_t lineStart) {
  TagFound tag;
  const std::string_view text = parsed.Line.View();
  if (!FindTag(text, prg, tag)) return false;
  decl = Declaration{};
  decl.Kind = tag.Kind;
  decl.Flags = tag.FileScope ? FileScope : 0;
  SetLine(decl, line);
  if (tag.Name.size() <= DeclName::Capacity && tag.Class.empty() && !heads) {
    decl.Name = CutTo<DeclName::Capacity>(tag.Name);
    return true;
  }
  char* p = parsed.FarText;
  std::memcpy(p, tag.Name.data(), tag.Name.size());
  p += tag.Name.size();
  if (!tag.Class.empty()) {  // an empty view may hold no address at all
    std::memcpy(p, tag.Class.data(), tag.Class.size());
    p += tag.Class.size();
  }
  const size_t head = heads ? static_cast<size_t>(tag.Name.data() + tag.Name.size() - text.data()) : 0;
  if (head > 0) std::memcpy(p, text.data(), head);
  SetFarText(decl, parsed.FarText, tag.Name.size(), tag.Class.size(), head, lineStart);
  return true;
}
