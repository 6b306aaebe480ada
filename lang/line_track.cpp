#include "lang/line_track.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One line end counted by its byte: a CR, or an LF after a byte that is no CR.
inline void CountByte(LineTrack& track, size_t at) {
  const char c = track.Block[at];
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

#if defined(__SSE2__)
inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF in each byte of the 16 at P that ends a line: a CR, or an LF whose byte before (P[-1]
// for the first) is no CR.
inline __m128i EndsAt(const char* p) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i v = Load(p);
  const __m128i lf = _mm_andnot_si128(_mm_cmpeq_epi8(Load(p - 1), cr),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  return _mm_or_si128(_mm_cmpeq_epi8(v, cr), lf);
}

// The set bits of 16 (std::popcount is a library call where the processor's baseline has no
// instruction for it).
inline uint32_t Ones16(uint32_t x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

// The sum of the bytes' counts in Counts, each at most 255.
inline uint64_t SumOf(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

}  // namespace

void BeginBlock(LineTrack& track, const char* data, size_t size) {
  track.Block = data;
  track.Size = size;
  track.Counted = 0;
}

// The count goes 16 bytes at a time, each byte's line end told by the byte itself and the one
// before it, with the per-byte counts summed in the vector; the line's start is then found by
// looking back from Position to the last CR or LF, a few bytes on most lines.
void CountTo(LineTrack& track, size_t position) {
  if (position > track.Size) position = track.Size;
  size_t at = track.Counted;
  if (at >= position) return;
#if defined(__SSE2__)
  const char* const block = track.Block;
  if (at == 0) CountByte(track, at++);  // its byte before lay in the last block
  if (position - at < 16 && track.Size - at >= 16) {
    // A name a few bytes after the last one handed on, as most are: one load.
    const uint32_t keep = (1u << (position - at)) - 1;
    const __m128i v = Load(block + at);
    const uint32_t ends = static_cast<uint32_t>(_mm_movemask_epi8(EndsAt(block + at))) & keep;
    const uint32_t marks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(
                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) & keep;
    if (marks != 0) {
      track.Ends += Ones16(ends);
      track.LineStart = track.BlockOffset + at + static_cast<size_t>(32 - std::countl_zero(marks));
    }
    track.AfterCR = block[position - 1] == '\r';
    track.Counted = position;
    return;
  }
  const size_t from = at;
  uint64_t ends = 0;
  while (position - at >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (int turn = 0; turn < 255 && position - at >= 16; ++turn, at += 16)
      counts = _mm_sub_epi8(counts, EndsAt(block + at));
    ends += SumOf(counts);
  }
  if (at < position && track.Size - at >= 16) {
    // Fewer than 16 left, and the block holds 16: the bytes past Position masked off.
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keep = _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(position - at)));
    ends += SumOf(_mm_sub_epi8(_mm_setzero_si128(), _mm_and_si128(EndsAt(block + at), keep)));
    at = position;
  }
  if (at > from) {
    track.Ends += ends;
    // The last CR or LF before At, if any lies at From or after.
    size_t back = at;
    while (back > from) {
      if (back >= 16) {
        const __m128i v = Load(block + back - 16);
        uint32_t marks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
        if (back - from < 16) marks &= ~0u << (16 - (back - from));  // those before From
        if (marks != 0) {
          back = back - 16 + static_cast<size_t>(32 - std::countl_zero(marks));
          track.LineStart = track.BlockOffset + back;
          break;
        }
        back = back - from < 16 ? from : back - 16;
      } else {
        const char c = block[back - 1];
        if (c == '\r' || c == '\n') {
          track.LineStart = track.BlockOffset + back;
          break;
        }
        --back;
      }
    }
    track.AfterCR = block[at - 1] == '\r';
  }
#endif
  for (; at < position; ++at) CountByte(track, at);
  track.Counted = position;
}

void EndBlock(LineTrack& track) {
  CountTo(track, track.Size);
  if (track.LineStart >= track.BlockOffset) track.HeadLength = 0;
  const size_t from = track.LineStart >= track.BlockOffset
                          ? static_cast<size_t>(track.LineStart - track.BlockOffset)
                          : 0;
  size_t take = track.Size - from;
  if (take > MaxHead - track.HeadLength) take = MaxHead - track.HeadLength;
  if (take > 0) std::memcpy(track.Head + track.HeadLength, track.Block + from, take);
  track.HeadLength += take;
  track.BlockOffset += track.Size;
  track.Block = nullptr;
  track.Size = 0;
  track.Counted = 0;
}

std::string_view HeadThrough(LineTrack& track, size_t end) {
  if (track.LineStart >= track.BlockOffset) {
    const size_t from = static_cast<size_t>(track.LineStart - track.BlockOffset);
    if (end < from) return {};
    size_t length = end - from;
    if (length > MaxHead) length = MaxHead;
    return std::string_view(track.Block + from, length);
  }
  // The line began in an earlier block: its head there, then this block's part.
  std::memcpy(track.Joined, track.Head, track.HeadLength);
  size_t take = end;
  if (take > MaxHead - track.HeadLength) take = MaxHead - track.HeadLength;
  if (take > 0) std::memcpy(track.Joined + track.HeadLength, track.Block, take);
  return std::string_view(track.Joined, track.HeadLength + take);
}
