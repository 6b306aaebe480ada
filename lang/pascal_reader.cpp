/*
 * Drives a source through lexer and parser block by block; the reader carries the state between
 * calls, so StartPascal comes first and EndPascal last.
 */
#include "lang/pascal_reader.h"


void StartPascal(PascalReader& reader, const ReaderSink& sink) {
  reader.Sink = sink;
  reader.Track = LineTrack{};
  reader.Lexer.At = PascalLexer::State::Code;
  reader.Lexer.LineFirst = true;
  reader.Lexer.NameSize = 0;
  StartParser(reader.Parser);
  reader.Held.Active = false;
  reader.Queue.Count = 0;
  reader.Queue.Used = 0;
  reader.Doubt.Active = false;
}

void ReadPascal(PascalReader& reader, const char* data, size_t size) {
  BeginBlock(reader.Track, data, size);
  LexBlock(reader, data, size);
  CountTo(reader.Track, size);  // so that EndBlock has only the head to keep
  EndBlock(reader.Track);
}

void EndPascal(PascalReader& reader) {
  LexEnd(reader);
  // A source that stops at "unit A.B" without a semicolon still holds that name here, and it goes
  // out as a tag.
  ReleaseHeld(reader);
  EndDoubt(reader, true);
}
