// Case folding on code page 437: the 26 ASCII capitals and eight accented capitals become small
// letters; every other code stays as it is. It is how the report and the console ignore letter
// case; the tags file folds the ASCII letters alone, to capitals, as its readers do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textutil/bounded_string.h"

// The small form of each code from 128 to 165; most of these codes are small letters already.
inline constexpr unsigned char LowerCaseTable[38] = {
    135, 129, 130, 131, 132, 133, 134, 135,  // 128 C cedilla -> c cedilla
    136, 137, 138, 139, 140, 141, 132, 134,  // 142 A diaeresis, 143 A ring
    130, 145, 145, 147, 148, 149, 150, 151,  // 144 E acute, 146 AE
    152, 148, 129, 155, 156, 157, 158, 159,  // 153 O diaeresis, 154 U diaeresis
    160, 161, 162, 163, 164, 164,            // 165 N tilde
};

constexpr unsigned char LowerCaseChar(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 32);
  if (ch >= 128 && ch <= 165) return LowerCaseTable[ch - 128];
  return ch;
}

// A folding of every code at once, for the loops that fold whole names.
using FoldTable = std::array<unsigned char, 256>;

// LowerCaseChar for all 256 codes.
inline constexpr FoldTable FoldedCodes = [] {
  FoldTable table{};
  for (int c = 0; c < 256; ++c) table[c] = LowerCaseChar(static_cast<unsigned char>(c));
  return table;
}();

// The 26 ASCII small letters become capitals, every other code stays: the order of a tags file
// sorted with case folded, as vim searches it and `LC_ALL=C sort -f` makes it.
inline constexpr FoldTable AsciiCapitalCodes = [] {
  FoldTable table{};
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return table;
}();

// Folds Length characters of Source into Dest; the two may be the same buffer.
inline void LowerCaseInto(const char* source, size_t length, char* dest) {
  for (size_t i = 0; i < length; ++i)
    dest[i] = static_cast<char>(FoldedCodes[static_cast<unsigned char>(source[i])]);
}

// Folds the 26 ASCII capitals alone, for names that are not in code page 437 (UTF-8 ones).
inline void AsciiLowerCaseInto(const char* source, size_t length, char* dest) {
  for (size_t i = 0; i < length; ++i)
    dest[i] = source[i] >= 'A' && source[i] <= 'Z' ? static_cast<char>(source[i] + 32) : source[i];
}

// A text of the same length with every character folded (cut to 255 characters first).
Str255 LowerCaseText(std::string_view text);
