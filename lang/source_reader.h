// A source's reader, whichever its language: the one interface through which the tags modes
// and the parser for GNU Global read a source, a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/c_reader.h"
#include "lang/found.h"
#include "lang/language.h"
#include "lang/pascal_reader.h"
#include "lang/xbase_reader.h"

struct SourceReader {
  Language Lang = Language::Lines;
  XbaseReader Xbase;
  PascalReader Pascal;
  CReader C;
};

// Starts reading a source of Language (not Lines), handing what it finds to Sink.
void StartReading(SourceReader& reader, Language language, const ReaderSink& sink);
// The next bytes of the source: the data as the line rules read them, after a byte-order mark
// at the start and before a Ctrl-Z that ends them.
void ReadBlock(SourceReader& reader, const char* data, size_t size);
void EndReading(SourceReader& reader);
// The source's lines as the line rules count them, once it has ended.
uint64_t LinesRead(const SourceReader& reader);
