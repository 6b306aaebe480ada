// The decimal digits of a number, written where a line is being made: the one way every output
// of the tool writes its numbers (line numbers, offsets, sizes, counts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The most digits a 64-bit number takes.
inline constexpr size_t MaxDecimalDigits = 20;

// Writes Value's digits at Out, without leading zeros (0 is "0"); returns their number.
inline size_t PutDecimal(char* out, uint64_t value) {
  char digits[MaxDecimalDigits];
  size_t n = 0;
  do {
    digits[MaxDecimalDigits - 1 - n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::memcpy(out, digits + MaxDecimalDigits - n, n);
  return n;
}
