/*
 * Passes each operation on a source to the reader of its language. StartReading stores the
 * language, and the later calls choose by it, so it comes first; then ReadBlock for each block,
 * EndReading, and LinesRead last. For Language::Lines nothing is started or read, and the line
 * count is 0.
 */
#include "lang/source_reader.h"

void StartReading(SourceReader& reader, Language language, const ReaderSink& sink) {
  reader.Lang = language;
  switch (language) {
    case Language::Xbase:
      StartXbase(reader.Xbase, sink);
      break;
    case Language::Pascal:
      StartPascal(reader.Pascal, sink);
      break;
    case Language::C:
      StartC(reader.C, sink);
      break;
    // The switches name each language and have no default, so a compiler's warning about unhandled
    // enumerators can point here when one is added.
    case Language::Lines:
      break;
  }
}

void ReadBlock(SourceReader& reader, const char* data, size_t size) {
  switch (reader.Lang) {
    case Language::Xbase:
      ReadXbase(reader.Xbase, data, size);
      break;
    case Language::Pascal:
      ReadPascal(reader.Pascal, data, size);
      break;
    case Language::C:
      ReadC(reader.C, data, size);
      break;
    case Language::Lines:
      break;
  }
}

void EndReading(SourceReader& reader) {
  switch (reader.Lang) {
    case Language::Xbase:
      EndXbase(reader.Xbase);
      break;
    case Language::Pascal:
      EndPascal(reader.Pascal);
      break;
    case Language::C:
      EndC(reader.C);
      break;
    case Language::Lines:
      break;
  }
}

uint64_t LinesRead(const SourceReader& reader) {
  switch (reader.Lang) {
    case Language::Xbase:
      return LinesOf(reader.Xbase.Track);
    case Language::Pascal:
      return LinesOf(reader.Pascal.Track);
    case Language::C:
      return LinesOf(reader.C.Track);
    case Language::Lines:
      break;
  }
  return 0;
}
