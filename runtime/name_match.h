// The one name pattern the search needs, "*.EXT", matched alike on every host.
#pragma once

#include <string_view>

// Whether Name ends in a last dot followed by Extension, ASCII letter case ignored.
inline bool HasExtension(std::string_view name, std::string_view extension) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() != extension.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char a = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] + 32) : ext[i];
    char b = extension[i] >= 'A' && extension[i] <= 'Z' ? static_cast<char>(extension[i] + 32) : extension[i];
    if (a != b) return false;
  }
  return true;
}

// The extension of a "*.EXT" pattern.
inline std::string_view PatternExtension(std::string_view pattern) {
  return pattern.substr(pattern.rfind('.') + 1);
}
