// The escapes of the Windows host's names: wide text to name bytes and back, and the shown form.
#include "runtime/win32_names.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The value of an upper-case hex digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether an escape starts at At, and its code unit.
bool EscapeAt(std::string_view name, size_t at, char16_t& unit) {
  if (name[at] != NameEscape || name.size() - at < EscapeSize) return false;
  unsigned value = 0;
  for (size_t i = 1; i < EscapeSize; ++i) {
    const int digit = HexValue(name[at + i]);
    if (digit < 0) return false;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  unit = static_cast<char16_t>(value);
  return true;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

size_t EncodeName(std::u16string_view wide, const CodePage& page, char* name, size_t room) {
  size_t length = 0;
  for (size_t i = 0; i < wide.size();) {
    // A surrogate pair is one character to the code page; an unpaired half is a code unit
    // that no code page spells, but a name may hold it.
    const size_t count =
        i + 1 < wide.size() && IsHighSurrogate(wide[i]) && IsLowSurrogate(wide[i + 1]) ? 2 : 1;
    const size_t spelt = wide[i] == static_cast<char16_t>(NameEscape)
                             ? 0
                             : page.Spell(wide.data() + i, count, name + length, room - length);
    if (spelt > 0) {
      length += spelt;
      i += count;
      continue;
    }
    for (size_t end = i + count; i < end; ++i) {
      if (room - length < EscapeSize) return NoName;
      name[length] = NameEscape;
      for (size_t digit = 0; digit < 4; ++digit)
        name[length + 1 + digit] = HexDigits[(wide[i] >> (12 - 4 * digit)) & 15];
      length += EscapeSize;
    }
  }
  return length;
}

size_t DecodeName(std::string_view name, const CodePage& page, char16_t* wide, size_t room) {
  size_t length = 0;
  size_t plain = 0;  // where the bytes not yet converted begin
  // The bytes before an escape, or the last ones, through the code page.
  auto flush = [&](size_t end) {
    if (end == plain) return true;
    const size_t n = page.Read(name.data() + plain, end - plain, wide + length, room - length);
    if (n == NoName) return false;
    length += n;
    return true;
  };
  for (size_t at = 0; at < name.size();) {
    if (name[at] != NameEscape) {
      ++at;
      continue;
    }
    // Only the escape that EncodeName writes names a file: one for a unit that the code page
    // cannot spell (or U+001F itself), never for NUL, which would end the name early, nor for
    // one the page spells, which would be a second name of a file; a broken one names none.
    // A surrogate pair is one character to the code page: its two escapes are judged together.
    char16_t units[2] = {};
    if (!EscapeAt(name, at, units[0]) || units[0] == 0 || !flush(at)) return NoName;
    size_t count = 1;
    at += EscapeSize;
    if (IsHighSurrogate(units[0]) && at < name.size() && EscapeAt(name, at, units[1]) &&
        IsLowSurrogate(units[1])) {
      count = 2;
      at += EscapeSize;
    }
    char spelt[16];
    if (units[0] != static_cast<char16_t>(NameEscape) &&
        page.Spell(units, count, spelt, sizeof spelt) != 0)
      return NoName;
    if (room - length < count) return NoName;
    for (size_t i = 0; i < count; ++i) wide[length++] = units[i];
    plain = at;
  }
  return flush(name.size()) ? length : NoName;
}

size_t ShownNameInto(std::string_view name, char* shown) {
  size_t length = 0;
  for (size_t at = 0; at < name.size();) {
    char16_t unit = 0;
    if (EscapeAt(name, at, unit)) {
      shown[length++] = '?';
      at += EscapeSize;
    } else {
      shown[length++] = name[at++];
    }
  }
  return length;
}
