#include "lang/pascal_masks.h"

#include <array>
#include <bit>

// The byte-by-byte way, where the processor has no SSE2; its vectors are inline in the header.
#if !defined(__SSE2__)

namespace {

// ':' not followed by '=': ":=" is one token. Every '=' is among them: whether it joins the
// character before it depends on how the characters before pair up, which the scan tells.
void SetTypeEnds(ByteMasks& masks, uint64_t colon, uint64_t equal, const char* data) {
  const uint64_t nextEqual = (equal >> 1) | (static_cast<uint64_t>(data[64] == '=') << 63);
  masks.TypeEnds = (colon & ~nextEqual) | equal;
}

// The bits each byte sets, for the byte-by-byte way.
enum : uint8_t { NameBit = 1, LetterBit = 2, OpenBit = 4, EndsBit = 8, PairBit = 16 };

constexpr std::array<uint8_t, 256> Bits = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint8_t bits = 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter) bits |= NameBit | LetterBit;
    if (c >= '0' && c <= '9') bits |= NameBit;
    if (c == '{' || c == '\'') bits |= OpenBit;
    if (c == ';' || c == '(' || c == ')' || c == '[' || c == ']') bits |= EndsBit;
    if (c == '(' || c == '/') bits |= PairBit;  // a comment when the next byte is '*' or '/'
    table[c] = bits;
  }
  return table;
}();

}  // namespace

ByteMasks MasksOf(const char* data) {
  ByteMasks masks;
  uint64_t pairs = 0, colon = 0, equal = 0;
  for (int at = 0; at < 64; ++at) {
    const uint8_t bits = Bits[static_cast<unsigned char>(data[at])];
    const uint64_t bit = uint64_t{1} << at;
    if (bits & NameBit) masks.Name |= bit;
    if (bits & LetterBit) masks.Letter |= bit;
    if (bits & OpenBit) masks.Opens |= bit;
    if (bits & EndsBit) masks.Ends |= bit;
    if (bits & PairBit) pairs |= bit;
    if (data[at] == ':') colon |= bit;
    if (data[at] == '=') equal |= bit;
  }
  SetTypeEnds(masks, colon, equal, data);
  for (uint64_t rest = pairs; rest != 0; rest &= rest - 1) {
    const int at = std::countr_zero(rest);
    const char next = data[at + 1];
    if ((data[at] == '(' && next == '*') || (data[at] == '/' && next == '/'))
      masks.Opens |= uint64_t{1} << at;
  }
  return masks;
}

#endif
