#include "lang/xbase_reader.h"

void StartXbase(XbaseReader& reader, const ReaderSink& sink) {
  reader = XbaseReader{};
  reader.Sink = sink;
}

void ReadXbase(XbaseReader& reader, const char* data, size_t size) {
  BeginBlock(reader.Track, data, size);
  EndBlock(reader.Track);
}

void EndXbase(XbaseReader&) {}
