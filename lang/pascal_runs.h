// The runs of bytes the Pascal lexer goes over without a token's work: blanks and line ends
// between tokens, a name's letters and digits, a line comment's or a string's bytes. Each finds
// the run's end 16 bytes at a time where the block holds them, and byte by byte in its last
// bytes, so that the loop's exit is taken once a run and not guessed at on every byte.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>

namespace pascal_runs {

// Code's blanks: spaces, controls, line ends and bytes past ASCII stand between tokens.
inline bool IsBlankByte(char c) { return !(c > 32 && c < 127); }
inline bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

#if defined(__SSE2__)
inline uint32_t Bits(__m128i mask) { return static_cast<uint32_t>(_mm_movemask_epi8(mask)); }
inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

}  // namespace pascal_runs

// The first byte at or after P that is no blank, or End; LineEnd is set when a CR or LF was
// passed.
inline const char* SkipBlanks(const char* p, const char* end, bool& lineEnd) {
  using namespace pascal_runs;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = Load(p);
    // Signed: bytes past ASCII are negative, so blanks too.
    const __m128i token = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(127)),
                                           _mm_cmpgt_epi8(v, _mm_set1_epi8(32)));
    const uint32_t tokens = Bits(token);
    const uint32_t ends = Bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    if (tokens != 0) {
      const int at = std::countr_zero(tokens);
      lineEnd |= (ends & ((1u << at) - 1)) != 0;
      return p + at;
    }
    if (ends != 0) lineEnd = true;
    p += 16;
  }
#endif
  while (p < end && IsBlankByte(*p)) {
    if (*p == '\n' || *p == '\r') lineEnd = true;
    ++p;
  }
  return p;
}

// The first byte at or after P that is no letter, digit or '_', or End.
inline const char* NameEnd(const char* p, const char* end) {
  using namespace pascal_runs;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = Load(p);
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i alpha = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i name =
        _mm_or_si128(_mm_or_si128(alpha, digit), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const uint32_t others = ~Bits(name) & 0xFFFFu;
    if (others != 0) return p + std::countr_zero(others);
    p += 16;
  }
#endif
  while (p < end && IsNameByte(*p)) ++p;
  return p;
}

// The first CR or LF at or after P, or End.
inline const char* LineEndFrom(const char* p, const char* end) {
  using namespace pascal_runs;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = Load(p);
    const uint32_t ends = Bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    if (ends != 0) return p + std::countr_zero(ends);
    p += 16;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// The first quote, CR or LF at or after P, or End: where a string's bytes stop.
inline const char* QuoteOrLineEnd(const char* p, const char* end) {
  using namespace pascal_runs;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = Load(p);
    const uint32_t stops = Bits(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    if (stops != 0) return p + std::countr_zero(stops);
    p += 16;
  }
#endif
  while (p < end && *p != '\'' && *p != '\n' && *p != '\r') ++p;
  return p;
}
