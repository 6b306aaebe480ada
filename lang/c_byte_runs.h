// Runs of bytes that the readers pass over: up to the first of a few bytes (a string's end, a
// line's end, whatever may end a run of code), past blanks, or to a block comment's end.
// Sixteen bytes are looked at together where the processor has SSE2 (every x86-64), one at a
// time elsewhere; the runs are short, so each search is made in its caller's loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte of Data[At, Size) that is one of Bytes, or Size.
template <char... Bytes>
[[gnu::always_inline]] inline size_t FindFirst(const char* data, size_t at, size_t size) {
#if defined(__SSE2__)
  while (at + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)))), ...);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
    at += 16;
  }
#endif
  for (; at < size; ++at) {
    const char c = data[at];
    if (((c == Bytes) || ...)) return at;
  }
  return size;
}

// The first byte of Data[At, Size) that is one of Bytes or from Low to High, or Size.
template <char Low, char High, char... Bytes>
[[gnu::always_inline]] inline size_t FindFirstOrIn(const char* data, size_t at, size_t size) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(Low);
  const __m128i high = _mm_set1_epi8(High);
  while (at + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    // In the range: no lower than Low and no higher than High, unsigned.
    __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(chunk, low), chunk),
                                 _mm_cmpeq_epi8(_mm_min_epu8(chunk, high), chunk));
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)))), ...);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
    at += 16;
  }
#endif
  for (; at < size; ++at) {
    const unsigned char c = static_cast<unsigned char>(data[at]);
    if ((c >= static_cast<unsigned char>(Low) && c <= static_cast<unsigned char>(High)) ||
        ((data[at] == Bytes) || ...))
      return at;
  }
  return size;
}

// Where a block comment whose body begins at Body ends in Data[Body, Size): just past the first
// "*/" of the body, into End; false when the range holds none. The slashes are sought, fewer
// than the stars in most comments, whose every line may begin with one.
inline bool FindCommentEnd(const char* data, size_t body, size_t size, size_t& end) {
  for (size_t at = body; at < size;) {
    const void* slash = std::memchr(data + at, '/', size - at);
    if (slash == nullptr) return false;
    at = static_cast<size_t>(static_cast<const char*>(slash) - data);
    if (at > body && data[at - 1] == '*') {
      end = at + 1;
      return true;
    }
    ++at;
  }
  return false;
}

// The first byte of Data[At, Size) that is none of Bytes, or Size.
template <char... Bytes>
[[gnu::always_inline]] inline size_t SkipAll(const char* data, size_t at, size_t size) {
#if defined(__SSE2__)
  while (at + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)))), ...);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) ^ 0xFFFFu;
    if (mask != 0) return at + static_cast<size_t>(std::countr_zero(mask));
    at += 16;
  }
#endif
  for (; at < size; ++at) {
    const char c = data[at];
    if (!((c == Bytes) || ...)) return at;
  }
  return size;
}
