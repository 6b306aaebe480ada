// The bytes of 64 of a source's bytes told by what they may begin or be part of, a bit each:
// the fast scan over the text whose names nobody needs steps from one set bit to the next
// instead of from byte to byte.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct ByteMasks {
  uint64_t Name = 0;        // a letter, digit or '_'
  uint64_t Letter = 0;      // a letter or '_': a name, not a number, begins so
  uint64_t Opens = 0;       // { ' "(*" "//": a comment or string begins
  uint64_t Ends = 0;        // ; ( ) [ ]: what an expression's skip must see
  // '=' and ':' not followed by '=': what a type's skip must see as well; whether a '=' is
  // alone or ends "<=", ":=" ... is for the scan to tell.
  uint64_t TypeEnds = 0;
};

// The masks of the 64 bytes from Data; Data[64] must be readable too (a '(' or '/' in the last
// byte is told by the byte after it).
#if defined(__SSE2__)
// Inline, since the scan takes them at every 64 bytes and after every comment: each mask is
// put together in the vector, the byte after told by a load one byte on, and moved out once.
inline ByteMasks MasksOf(const char* data) {
  ByteMasks masks;
  for (int at = 0; at < 64; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
    const auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const auto bits = [at](__m128i mask) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(mask))) << at;
    };
    // Signed comparisons: bytes past ASCII are negative, below every bound here.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i letter = _mm_or_si128(alpha, is(v, '_'));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i openParen = is(v, '(');
    masks.Letter |= bits(letter);
    masks.Name |= bits(_mm_or_si128(letter, digit));
    const __m128i pairs = _mm_or_si128(_mm_and_si128(openParen, is(next, '*')),
                                       _mm_and_si128(is(v, '/'), is(next, '/')));
    masks.Opens |= bits(_mm_or_si128(_mm_or_si128(is(v, '{'), is(v, '\'')), pairs));
    masks.Ends |= bits(_mm_or_si128(_mm_or_si128(is(v, ';'), openParen),
                                    _mm_or_si128(_mm_or_si128(is(v, ')'), is(v, '[')), is(v, ']'))));
    // ':' not followed by '=': ":=" is one token. Every '=' is among them: whether it joins the
    // character before it depends on how the characters before pair up, which the scan tells.
    masks.TypeEnds |= bits(_mm_or_si128(_mm_andnot_si128(is(next, '='), is(v, ':')), is(v, '=')));
  }
  return masks;
}
#else
ByteMasks MasksOf(const char* data);
#endif
