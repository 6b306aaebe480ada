// Small generated sources for the end-to-end tests: DOS text of a given number of lines with
// chosen lines in chosen places.
#pragma once

#include <map>
#include <string>

// Lines 1 to Count in CR LF form; line N is Chosen[N] when given, else a comment line.
inline std::string NumberedSource(int count, const std::map<int, std::string>& chosen) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto found = chosen.find(n);
    text += found != chosen.end() ? found->second : "* line " + std::to_string(n);
    text += "\r\n";
  }
  return text;
}
