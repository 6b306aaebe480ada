/*
 * Fixes a name's line and head by counting the track up to its end, either early, when its block
 * goes, or at hand-on.
 */
#include "lang/c_kept_name.h"

void CaptureName(KeptName& name, LineTrack& track, const char* block) {
  // A name can wait through several blocks, and Start and End fit only the one it ended in.
  if (name.Captured) return;
  if (!name.InText) {
    // EndName leaves Length uncut for a name within one block.
    const size_t length = name.Length > MaxName ? MaxName : name.Length;
    std::memcpy(name.Text, block + name.Start, length);
    name.InText = true;
  }
  CountTo(track, name.End);
  name.Line = LineNumber(track);
  name.LineStart = track.LineStart;
  const std::string_view head = HeadThrough(track, name.End);
  std::memcpy(name.Head, head.data(), head.size());
  name.HeadLength = head.size();
  name.Captured = true;
}

Found FoundOf(KeptName& name, LineTrack& track, const char* block, char kind) {
  Found found;
  found.Name = KeptText(name, block);
  found.Kind = kind;
  if (name.Captured) {
    found.Line = name.Line;
    found.LineStart = name.LineStart;
    found.Head = std::string_view(name.Head, name.HeadLength);
    return found;
  }
  CountTo(track, name.End);
  found.Line = LineNumber(track);
  found.LineStart = track.LineStart;
  found.Head = HeadThrough(track, name.End);
  return found;
}
