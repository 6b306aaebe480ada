#include "lang/c_reader.h"

void StartC(CReader& reader, const ReaderSink& sink) {
  reader = CReader{};
  reader.Sink = sink;
}

void ReadC(CReader& reader, const char* data, size_t size) {
  BeginBlock(reader.Track, data, size);
  EndBlock(reader.Track);
}

void EndC(CReader&) {}
