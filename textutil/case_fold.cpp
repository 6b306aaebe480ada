#include "textutil/case_fold.h"

const unsigned char LowerCaseTable[38] = {
    135, 129, 130, 131, 132, 133, 134, 135,  // 128 C cedilla -> c cedilla
    136, 137, 138, 139, 140, 141, 132, 134,  // 142 A diaeresis, 143 A ring
    130, 145, 145, 147, 148, 149, 150, 151,  // 144 E acute, 146 AE
    152, 148, 129, 155, 156, 157, 158, 159,  // 153 O diaeresis, 154 U diaeresis
    160, 161, 162, 163, 164, 164,            // 165 N tilde
};

void LowerCaseInto(const char* source, size_t length, char* dest) {
  for (size_t i = 0; i < length; ++i)
    dest[i] = static_cast<char>(LowerCaseChar(static_cast<unsigned char>(source[i])));
}

Str255 LowerCaseText(std::string_view text) {
  Str255 result;
  result.Length = static_cast<uint8_t>(text.size() < 255 ? text.size() : 255);
  LowerCaseInto(text.data(), result.Length, result.Chars);
  return result;
}
