// A name that a reader is in the middle of, or has read but not yet handed on, kept whole
// whatever the blocks: its text once it runs past the end of a block, and its line and line
// head once the block it ended in has gone. The C reader and the xBase reader share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lang/found.h"
#include "lang/line_track.h"


struct KeptName {
  size_t Start = 0;  // in the current block, while the name is there and not in Text
  size_t End = 0;    // in the current block, past the name's last byte, until Captured
  size_t Length = 0;
  bool InText = false;    // the name's bytes are in Text: it began in an earlier block
  bool TooLong = false;   // longer than MaxName
  bool Captured = false;  // its block has ended: Line, LineStart and Head were kept
  uint64_t Line = 0;
  uint64_t LineStart = 0;
  size_t HeadLength = 0;
  char Text[MaxName];
  char Head[MaxHead];
};

inline void BeginName(KeptName& name, size_t start) {
  name.Start = start;
  name.Length = 0;
  name.InText = false;
  name.TooLong = false;
  name.Captured = false;
}

// Appends bytes of a name to its text, as far as MaxName allows.
inline void AddToName(KeptName& name, const char* bytes, size_t size) {
  if (name.Length + size > MaxName) {
    name.TooLong = true;
    size = MaxName - name.Length;
  }
  if (size > 0) std::memcpy(name.Text + name.Length, bytes, size);
  name.Length += size;
}

// The block ends inside the name: its bytes so far go to its text.
inline void KeepNamePart(KeptName& name, const char* block, size_t size) {
  if (!name.InText) {
    name.InText = true;
    name.Length = 0;
  }
  AddToName(name, block + name.Start, size - name.Start);
  name.Start = 0;
}

// The name ends before End of the current block.
inline void EndName(KeptName& name, const char* block, size_t end) {
  if (name.InText) {
    AddToName(name, block, end);
  } else {
    name.Length = end - name.Start;
    if (name.Length > MaxName) name.TooLong = true;
  }
  name.End = end;
}

inline std::string_view KeptText(const KeptName& name, const char* block) {
  return name.InText ? std::string_view(name.Text, name.Length)
                     : std::string_view(block + name.Start, name.Length);
}

// The block ends after the name, which is still to be handed on: its text, line and head are
// kept. The track must not have counted past the name's end.
void CaptureName(KeptName& name, LineTrack& track, const char* block);

// The name as a found thing of Kind (0: a reference), its line and head counted now unless
// captured. Good until the next call on the track or the name.
Found FoundOf(KeptName& name, LineTrack& track, const char* block, char kind);
