// The text routines: padding, the n-th word, tab expansion and the extension of a file name.
// Each writes its result straight into the returned string in one pass over its argument.
#include "textutil/text_routines.h"

#include <cstring>

namespace {

// Every argument is a string value of at most 255 characters; a longer view is cut first, so
// that nothing beyond the 255th character can decide a result.
std::string_view CutTo255(std::string_view text) {
  return text.size() > 255 ? text.substr(0, 255) : text;
}

// Whether PathName has an extension, and at which position (from 1) its dot stands. A backslash
// or a slash anywhere after the dot puts the dot in a directory part (the slash separates
// directories on today's hosts, the backslash on DOS and Windows), however deep the path.
bool FindExtensionDot(std::string_view pathName, size_t& dotPos) {
  const size_t dot = pathName.rfind('.');
  dotPos = dot == std::string_view::npos ? 0 : dot + 1;
  if (dotPos == 0) return false;
  return pathName.find_first_of("\\/", dotPos) == std::string_view::npos;
}

}  // namespace

Str255 PadRight(std::string_view text, unsigned char fill, uint8_t width) {
  Str255 result = CutTo<255>(text);
  if (result.Length < width) {
    std::memset(result.Chars + result.Length, fill, width - result.Length);
    result.Length = width;
  }
  return result;
}

Str255 PadRight(std::string_view text, uint8_t width) { return PadRight(text, ' ', width); }

Str255 PadLeft(std::string_view text, unsigned char fill, uint8_t width) {
  text = CutTo255(text);
  if (text.size() >= width) return CutTo<255>(text);
  Str255 result;
  const size_t fillCount = width - text.size();
  std::memset(result.Chars, fill, fillCount);
  if (!text.empty()) std::memcpy(result.Chars + fillCount, text.data(), text.size());
  result.Length = width;
  return result;
}

Str255 PadLeft(std::string_view text, uint8_t width) { return PadLeft(text, ' ', width); }

Str255 NthWord(uint8_t wordNumber, std::string_view text, const CharSet& delimiters) {
  text = CutTo255(text);
  const size_t end = text.size();
  auto isDelimiter = [&](size_t p) {
    return IsMember(delimiters, static_cast<unsigned char>(text[p]));
  };
  Str255 result;
  size_t p = 0;
  unsigned words = 0;
  // The scan stops at the end of the wanted word: nothing after it can change the result.
  while (p < end && words < wordNumber) {
    while (p < end && isDelimiter(p)) ++p;
    if (p == end) break;
    ++words;
    const size_t start = p;
    while (p < end && !isDelimiter(p)) ++p;
    if (words == wordNumber) result.CutFrom(text.substr(start, p - start));
  }
  return result;
}

Str255 ExpandTabs(std::string_view text, uint8_t tabSize) {
  Str255 result;
  if (tabSize == 0) return result;
  text = CutTo255(text);
  unsigned column = 0;  // characters already in the result
  for (char c : text) {
    if (c != '\t') {
      result.Chars[column++] = c;
    } else {
      const unsigned stop = (column / tabSize + 1) * tabSize;
      // A tab whose stop lies past the 255th column cannot be expanded in full; it and the
      // rest of the text are dropped rather than leaving a partial run of spaces.
      if (stop > 255) break;
      std::memset(result.Chars + column, ' ', stop - column);
      column = stop;
    }
    if (column == 255) break;
  }
  result.Length = static_cast<uint8_t>(column);
  return result;
}

ReportNameText ReplaceExtension(std::string_view pathName, std::string_view extension) {
  size_t dotPos = 0;
  ReportNameText result;
  if (FindExtensionDot(pathName, dotPos)) {
    result.CutFrom(pathName.substr(0, dotPos));
  } else {
    result.CutFrom(pathName);
    result.Append('.');
  }
  result.Append(extension);
  return result;
}
