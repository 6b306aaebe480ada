/*
 * Feeds each block to the scanner over one line track, so that state carries on between blocks.
 */
#include "lang/c_reader.h"

void StartC(CReader& reader, const ReaderSink& sink) {
  reader.Sink = sink;
  reader.Track = LineTrack{};
  StartCScan(reader.Scan);
}

void ReadC(CReader& reader, const char* data, size_t size) {
  BeginBlock(reader.Track, data, size);
  ScanC(reader.Scan, reader.Track, reader.Sink, data, 0, size);
  EndCBlock(reader.Scan, reader.Track, data, size);
  EndBlock(reader.Track);
}

// Null will do: EndCBlock has kept any waiting name's bytes.
void EndC(CReader& reader) { FinishCScan(reader.Scan, reader.Track, reader.Sink, nullptr); }
