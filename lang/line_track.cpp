#include "lang/line_track.h"

#include <cstring>

namespace {

// Whether any of the eight bytes of Word is a CR or an LF: a byte of a word XORed with it is
// zero exactly where it stood, and a zero byte is told by the borrow it takes.
inline bool HoldsLineEnd(uint64_t word) {
  constexpr uint64_t Ones = 0x0101010101010101ull;
  constexpr uint64_t Highs = 0x8080808080808080ull;
  const auto zero = [](uint64_t v) { return (v - Ones) & ~v & Highs; };
  return (zero(word ^ (Ones * '\n')) | zero(word ^ (Ones * '\r'))) != 0;
}

}  // namespace

void BeginBlock(LineTrack& track, const char* data, size_t size) {
  track.Block = data;
  track.Size = size;
  track.Counted = 0;
}

void CountTo(LineTrack& track, size_t position) {
  if (position > track.Size) position = track.Size;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(track.Block);
  size_t at = track.Counted;
  while (at < position) {
    if (!track.AfterCR && position - at >= 8) {
      uint64_t word;
      std::memcpy(&word, p + at, sizeof word);
      if (!HoldsLineEnd(word)) {
        at += 8;
        continue;
      }
    }
    const unsigned char c = p[at++];
    if (c == '\n') {
      if (!track.AfterCR) ++track.Ends;
      track.LineStart = track.BlockOffset + at;
      track.AfterCR = false;
    } else if (c == '\r') {
      ++track.Ends;
      track.LineStart = track.BlockOffset + at;
      track.AfterCR = true;
    } else {
      track.AfterCR = false;
    }
  }
  if (at > track.Counted) track.Counted = at;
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
