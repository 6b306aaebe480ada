/*
 * Looks a name up among only the keywords that share its first byte, whose index range is worked
 * out at compile time.
 */
#include "lang/c_keywords.h"

#include <array>
#include <cstdint>

namespace {

// Keywords with one first byte must stand together, as each byte has a single range, and the count
// must fit a uint8_t.
constexpr std::string_view Keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128",
    "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Pragma",
    "_Static_assert", "_Thread_local", "alignas", "alignof", "auto", "bool", "break", "case",
    "char", "const", "constexpr", "continue", "default", "do", "double", "else", "enum",
    "extern", "false", "float", "for", "goto", "if", "inline", "int", "long", "nullptr",
    "register", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert",
    "struct", "switch", "thread_local", "true", "typedef", "typeof", "typeof_unqual", "union",
    "unsigned", "void", "volatile", "while",
};

// Where each first byte's keywords begin and end in the list (sorted by byte).
struct Range {
  uint8_t Begin = 0;
  uint8_t End = 0;
};
constexpr std::array<Range, 128> Ranges = [] {
  std::array<Range, 128> ranges{};
  for (size_t i = 0; i < std::size(Keywords); ++i) {
    Range& range = ranges[static_cast<unsigned char>(Keywords[i][0])];
    // End is 0 only before the byte's first keyword: '_' gets 0 to 15, then 'a' begins at 15 and
    // ends at 18.
    if (range.End == 0) range.Begin = static_cast<uint8_t>(i);
    range.End = static_cast<uint8_t>(i + 1);
  }
  return ranges;
}();

}  // namespace

bool IsCKeyword(std::string_view name) {
  // From "do" to "_Static_assert"; an empty name stops here, before its first byte is read.
  if (name.size() < 2 || name.size() > 14) return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (first >= 128) return false;
  const Range range = Ranges[first];
  for (uint8_t i = range.Begin; i < range.End; ++i)
    if (Keywords[i] == name) return true;
  return false;
}
