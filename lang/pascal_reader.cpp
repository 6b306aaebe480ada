#include "lang/pascal_reader.h"

void StartPascal(PascalReader& reader, const ReaderSink& sink) {
  reader = PascalReader{};
  reader.Sink = sink;
}

void ReadPascal(PascalReader& reader, const char* data, size_t size) {
  BeginBlock(reader.Track, data, size);
  EndBlock(reader.Track);
}

void EndPascal(PascalReader&) {}
