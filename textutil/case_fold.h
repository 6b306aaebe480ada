// Case folding on code page 437: the 26 ASCII capitals and eight accented capitals become small
// letters; every other code stays as it is. It is the only way the tool ignores letter case.
#pragma once

#include <cstdint>
#include <string_view>

#include "textutil/bounded_string.h"

// The small form of each code from 128 to 165; most of these codes are small letters already.
extern const unsigned char LowerCaseTable[38];

inline unsigned char LowerCaseChar(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 32);
  if (ch >= 128 && ch <= 165) return LowerCaseTable[ch - 128];
  return ch;
}

// A text of the same length with every character folded (cut to 255 characters first).
Str255 LowerCaseText(std::string_view text);

// Folds Length characters of source into dest; the two may be the same buffer.
void LowerCaseInto(const char* source, size_t length, char* dest);
