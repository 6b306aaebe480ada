/*
 * Maps a source's name to the reader for its last extension by searching a small table, and falls
 * back to line-by-line reading when no row matches.
 */
#include "lang/language.h"

namespace {

// Folds ASCII letters only, whatever the locale: 'P' (80) becomes 'p' (112), and other bytes stay
// as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Only the first argument is folded, so the second must already be in lower case or its capitals
// never match.
bool IsExtension(std::string_view extension, std::string_view lower) {
  if (extension.size() != lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i)
    if (Lower(extension[i]) != lower[i]) return false;
  return true;
}

}  // namespace

Language LanguageOfName(std::string_view name, bool windowsNames) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return Language::Lines;
  // "main.prg.bak" gives "bak", and a name ending in a dot gives an empty extension, which matches
  // no row.
  const std::string_view extension = name.substr(dot + 1);
  if (extension.find('/') != std::string_view::npos ||
      (windowsNames && extension.find('\\') != std::string_view::npos))
    return Language::Lines;
  struct Choice {
    std::string_view Extension;
    Language Reader;
  };
  static constexpr Choice Choices[] = {
      {"prg", Language::Xbase}, {"ch", Language::Xbase},     {"pas", Language::Pascal},
      {"pp", Language::Pascal}, {"inc", Language::Pascal},   {"lpr", Language::Pascal},
      {"dpr", Language::Pascal}, {"c", Language::C},         {"cpp", Language::C},
  };
  for (const Choice& choice : Choices)
    if (IsExtension(extension, choice.Extension)) return choice.Reader;
  return Language::Lines;
}

std::string_view LanguageName(Language language) {
  switch (language) {
    case Language::Xbase:
      return "xBase";
    case Language::Pascal:
      return "Pascal";
    case Language::C:
      return "C";
    // Lines has no name of its own and gets the empty string below.
    case Language::Lines:
      break;
  }
  return "";
}
