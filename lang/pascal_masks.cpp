#include "lang/pascal_masks.h"

#include <array>
#include <bit>

namespace {

// ':' not followed by '=': ":=" is one token. Every '=' is among them: whether it joins the
// character before it depends on how the characters before pair up, which the scan tells.
void SetTypeEnds(ByteMasks& masks, uint64_t colon, uint64_t equal, const char* data) {
  const uint64_t nextEqual = (equal >> 1) | (static_cast<uint64_t>(data[64] == '=') << 63);
  masks.TypeEnds = (colon & ~nextEqual) | equal;
}

}  // namespace

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

inline uint64_t Bits16(__m128i mask, int at) {
  return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(mask))) << at;
}

}  // namespace

namespace {

template <bool WithEnds>
ByteMasks Masks(const char* data) {
  ByteMasks masks;
  uint64_t paren = 0, star = 0, slash = 0, colon = 0, equal = 0;
  for (int at = 0; at < 64; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // Signed comparisons: bytes past ASCII are negative, below every bound here.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i letter = _mm_or_si128(alpha, is('_'));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i openParen = is('(');
    masks.Letter |= Bits16(letter, at);
    masks.Name |= Bits16(_mm_or_si128(letter, digit), at);
    masks.Opens |= Bits16(_mm_or_si128(is('{'), is('\'')), at);
    if constexpr (WithEnds) {
      masks.Ends |= Bits16(_mm_or_si128(_mm_or_si128(is(';'), openParen),
                                        _mm_or_si128(_mm_or_si128(is(')'), is('[')), is(']'))), at);
      colon |= Bits16(is(':'), at);
      equal |= Bits16(is('='), at);
    }
    paren |= Bits16(openParen, at);
    star |= Bits16(is('*'), at);
    slash |= Bits16(is('/'), at);
  }
  if constexpr (WithEnds) SetTypeEnds(masks, colon, equal, data);
  const uint64_t nextStar = (star >> 1) | (static_cast<uint64_t>(data[64] == '*') << 63);
  const uint64_t nextSlash = (slash >> 1) | (static_cast<uint64_t>(data[64] == '/') << 63);
  masks.Opens |= (paren & nextStar) | (slash & nextSlash);
  return masks;
}

}  // namespace

ByteMasks MasksOf(const char* data, bool ends) {
  return ends ? Masks<true>(data) : Masks<false>(data);
}

#else

namespace {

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

ByteMasks MasksOf(const char* data, bool) {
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
