// Where a line's text ends: at the first CR or LF. Every reader of lines looks for it in the
// bytes that one read delivered, so this is the innermost loop of a run.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr unsigned char CarriageReturn = 13;
inline constexpr unsigned char LineFeed = 10;

// The index of the first CR or LF among the N bytes at P, or N. Sixteen bytes are tested at a
// time where the processor can: a line of source is a few dozen characters, so most lines end
// within the first few tests.
inline size_t FindLineEnd(const unsigned char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(CarriageReturn));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(LineFeed));
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int ends =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (ends != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == CarriageReturn || p[i] == LineFeed) return i;
  return n;
}
