// The reader of C (.c, .cpp), of which Harbour's functions are tagged: it takes a source a
// block at a time, follows its text across lines and hands on the tags and references it finds.
#pragma once

#include <cstddef>

#include "lang/c_scan.h"
#include "lang/found.h"
#include "lang/line_track.h"

struct CReader {
  ReaderSink Sink;
  LineTrack Track;
  CScan Scan;
};

void StartC(CReader& reader, const ReaderSink& sink);
// The next Size bytes of the source, of any size: a name, a comment or a line may run on into
// the next block.
void ReadC(CReader& reader, const char* data, size_t size);
// The source has no more bytes.
void EndC(CReader& reader);
