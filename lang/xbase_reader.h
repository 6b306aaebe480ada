// The reader of Clipper and Harbour (.prg, .ch): it takes a source a block at a time,
// follows its text across lines and hands on the tags and references it finds.
#pragma once

#include <cstddef>

#include "lang/found.h"
#include "lang/line_track.h"

struct XbaseReader {
  ReaderSink Sink;
  LineTrack Track;
};

void StartXbase(XbaseReader& reader, const ReaderSink& sink);
// The next Size bytes of the source, of any size: a name, a comment or a line may run on into
// the next block.
void ReadXbase(XbaseReader& reader, const char* data, size_t size);
// The source has no more bytes.
void EndXbase(XbaseReader& reader);
