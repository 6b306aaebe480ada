#include "lang/pascal_line_count.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The set bits of 64 (std::popcount is a library call where the processor's baseline has no
// instruction for it).
inline uint64_t Ones(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (x * 0x0101010101010101ull) >> 56;
}

}  // namespace

void CountLinesTo(LineTrack& track, size_t position) {
  if (position > track.Size) position = track.Size;
  size_t at = track.Counted;
  if (at >= position) return;
  const char* const block = track.Block;
#if defined(__SSE2__)
  // A CR counts a line end, an LF one unless a CR stands before it. A count that stops short
  // of 64 bytes still reads them all where the block holds them, and drops the bits past its
  // end: a name handed on is counted to without a step for each byte before it.
  uint64_t afterCR = track.AfterCR ? 1 : 0;
  while (at < position && track.Size - at >= 64) {
    uint64_t cr = 0, lf = 0;
    for (int part = 0; part < 64; part += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at + part));
      cr |= static_cast<uint64_t>(static_cast<uint16_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))))
            << part;
      lf |= static_cast<uint64_t>(static_cast<uint16_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))))
            << part;
    }
    size_t step = 64;
    if (position - at < 64) {
      step = position - at;
      const uint64_t keep = (uint64_t{1} << step) - 1;
      cr &= keep;
      lf &= keep;
    }
    const uint64_t ends = cr | lf;
    if (ends != 0) {
      track.Ends += Ones(cr) + Ones(lf & ~((cr << 1) | afterCR));
      track.LineStart = track.BlockOffset + at + static_cast<size_t>(64 - std::countl_zero(ends));
    }
    afterCR = (cr >> (step - 1)) & 1;
    at += step;
  }
  track.AfterCR = afterCR != 0;
#endif
  for (; at < position; ++at) {
    const char c = block[at];
    if (c == '\n') {
      if (!track.AfterCR) ++track.Ends;
      track.LineStart = track.BlockOffset + at + 1;
      track.AfterCR = false;
    } else if (c == '\r') {
      ++track.Ends;
      track.LineStart = track.BlockOffset + at + 1;
      track.AfterCR = true;
    } else {
      track.AfterCR = false;
    }
  }
  track.Counted = position;
}
