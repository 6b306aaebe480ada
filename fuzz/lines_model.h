// The line rules written out plainly, for holding the line reader against: a UTF-8 byte-order
// mark at the very start is no text, the first Ctrl-Z ends the data, a line ends at CR LF, at a
// CR alone or at an LF alone, and only the first Capacity characters of a line are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ModelLines(std::string_view bytes, size_t capacity) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < data.size()) {
    size_t lineEnd = data.find_first_of("\r\n", at);
    size_t end = lineEnd == std::string_view::npos ? data.size() : lineEnd;
    size_t keep = end - at < capacity ? end - at : capacity;
    lines.emplace_back(data.substr(at, keep));
    at = end;
    if (at < data.size()) {
      const bool cr = data[at] == '\r';
      ++at;  // the CR or the LF
      if (cr && at < data.size() && data[at] == '\n') ++at;
    }
  }
  return lines;
}
