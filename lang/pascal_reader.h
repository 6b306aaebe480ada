// The reader of Pascal (.pas, .pp, .inc, .lpr, .dpr): it takes a source a block at a time,
// follows its text across lines and hands on the tags and references it finds.
#pragma once

#include <cstddef>

#include "lang/found.h"
#include "lang/line_track.h"
#include "lang/pascal_hand_on.h"
#include "lang/pascal_lexer.h"
#include "lang/pascal_parser.h"

struct PascalReader {
  ReaderSink Sink;
  LineTrack Track;
  PascalLexer Lexer;
  PascalParser Parser;
  HeldName Held;
  ReferenceQueue Queue;
  DoubtfulTags Doubt;
};

void StartPascal(PascalReader& reader, const ReaderSink& sink);
// The next Size bytes of the source, of any size: a name, a comment or a line may run on into
// the next block.
void ReadPascal(PascalReader& reader, const char* data, size_t size);
// The source has no more bytes.
void EndPascal(PascalReader& reader);
