// The DOS text rules written out plainly, for holding the line reader against: the first Ctrl-Z
// ends the data, a line ends at CR, an LF right after that CR belongs to the line end, a lone LF
// is an ordinary character, and only the first Capacity characters of a line are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ModelDosLines(std::string_view bytes, size_t capacity) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < data.size()) {
    size_t cr = data.find('\r', at);
    size_t end = cr == std::string_view::npos ? data.size() : cr;
    size_t keep = end - at < capacity ? end - at : capacity;
    lines.emplace_back(data.substr(at, keep));
    at = end;
    if (at < data.size()) {
      ++at;  // the CR
      if (at < data.size() && data[at] == '\n') ++at;
    }
  }
  return lines;
}
