// Where a reader stands in its source's lines while it takes the source a block at a time: the
// line ends passed, counted as the tool counts them everywhere (CR LF, a CR alone, an LF alone;
// LF CR is two), the offset where the current line began, and that line's first bytes, so that
// a name is handed on with its line and its line's head however the blocks fell.
//
// A reader counts lazily: it moves CountTo up to a name it hands on, and the bytes between are
// counted in bulk, sixteen at a time where the processor has SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The most of a line's head that is kept: enough for an editor to find the line by its start.
inline constexpr size_t MaxHead = 512;

struct LineTrack {
  uint64_t Ends = 0;         // line ends passed
  uint64_t BlockOffset = 0;  // the offset of the block's first byte in the source
  uint64_t LineStart = 0;    // the offset of the current line's first byte
  bool AfterCR = false;      // the last byte counted was a CR: an LF next is part of its line end
  const char* Block = nullptr;
  size_t Size = 0;
  size_t Counted = 0;  // bytes of the block counted so far
  // The current line's first bytes that lay in earlier blocks, up to MaxHead.
  size_t HeadLength = 0;
  char Head[MaxHead];
  char Joined[MaxHead];  // a head put together from Head and the block
};

// Starts counting the next block of the source (the first, after a fresh LineTrack).
void BeginBlock(LineTrack& track, const char* data, size_t size);
// Counts the line ends of the block before Position (at most its size); nothing when counted
// already.
void CountTo(LineTrack& track, size_t position);
// Counts the rest of the block and keeps the head of the line it ends in.
void EndBlock(LineTrack& track);

// The number of the line that the counted bytes end in, from 1.
inline uint64_t LineNumber(const LineTrack& track) { return track.Ends + 1; }
// The current line from its start through the block's bytes before End (counted already: End
// at most Counted), cut to its first MaxHead bytes. Good until the next call on the track.
std::string_view HeadThrough(LineTrack& track, size_t end);
// The source's lines once its last block has ended: every line end, and a last line without
// one.
inline uint64_t LinesOf(const LineTrack& track) {
  return track.Ends + (track.BlockOffset + track.Size > track.LineStart ? 1 : 0);
}
