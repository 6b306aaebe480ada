// The name patterns of the directory search, "*" for any run of characters and "?" for any one,
// matched alike on every host: ASCII letters in either case, as names are on Windows and as the
// "*.PRG" search has always matched them. The characters are bytes on a POSIX host and the
// UTF-16 code units of the system's own names on Windows.
#pragma once

#include <cstddef>
#include <string_view>

template <typename Char>
Char FoldAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + 32) : c;
}

// Whether Name matches Pattern whole. Each "*" may take any run, the empty one too; a failed
// match goes back to the latest "*" and lets it take one character more.
template <typename Char>
bool MatchesPatternOf(std::basic_string_view<Char> name, std::basic_string_view<Char> pattern) {
  size_t n = 0, p = 0;
  size_t starAt = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

inline bool MatchesPattern(std::string_view name, std::string_view pattern) {
  return MatchesPatternOf(name, pattern);
}

// The entries a search never yields: the folder itself and its parent.
template <typename Char>
bool IsDotEntryOf(std::basic_string_view<Char> name) {
  return (name.size() == 1 || name.size() == 2) && name[0] == '.' && name.back() == '.';
}
inline bool IsDotEntry(std::string_view name) { return IsDotEntryOf(name); }

// The part of a pattern after its folder: what each name of the folder is matched against.
// Separators: the slash, and on Windows the backslash and a drive's colon.
inline std::string_view NamePattern(std::string_view pattern, std::string_view separators) {
  const size_t at = pattern.find_last_of(separators);
  return at == std::string_view::npos ? pattern : pattern.substr(at + 1);
}
