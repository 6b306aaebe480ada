// The reader of Clipper and Harbour (.prg, .ch): it takes a source a block at a time,
// follows its text across lines and hands on the tags and references it finds.
//
// Its lexer (xbase_reader.cpp) tells comments, strings and the statements' ends; the rules of
// statements (xbase_rules.cpp) tell tags from keywords and references; the C of a
// #pragma BEGINDUMP section goes to the C scanner, on the same line track.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/c_kept_name.h"
#include "lang/c_scan.h"
#include "lang/found.h"
#include "lang/line_track.h"
#include "lang/xbase_queue.h"
#include "lang/xbase_rules.h"

enum class XMode : uint8_t {
  Code,
  Name,
  Number,
  NumberDot,     // a '.' after a number's digits: more digits, or an operator
  String,        // Quote holds the closing byte
  EscapedString, // e"...", with backslash escapes
  StringEscape,  // after a backslash in an e"..." string
  BlockComment,
  BlockStar,     // a '*' in a block comment: a '/' next ends it
  LineComment,
  Slash,         // a '/': a comment may begin
  Amp,           // a '&': a comment, or a macro
  AfterOperator, // a word held and an operator after it: the byte after the operator tells
  LineMatch,     // the start of a line of a text stream or dump section: its end?
  TextLine,      // the rest of a text stream's line
  DumpLine,      // the rest of a dump section's line, which is C
};

// The line that ends a text stream (ENDTEXT, #pragma __endtext) or a dump section
// (#pragma ENDDUMP), matched a byte at a time at a line's start.
struct XLineMatch {
  bool Dump = false;  // the section is C
  bool SawHash = false;
  uint8_t Phase = 0;
  uint8_t Word = 0;  // which word is being matched
  uint8_t At = 0;    // of its letters
};

// What the last token of a statement was, which tells whether a '[' opens a string.
enum class XLast : uint8_t { None, Name, Number, Close, String, Other };

struct XbaseReader {
  ReaderSink Sink;
  LineTrack Track;
  const char* Block = nullptr;  // the block being read
  XMode Mode = XMode::Code;
  XLast Last = XLast::None;
  bool SkipLf = false;        // the last block ended in a CR: an LF first is its line end
  bool AtStart = true;        // no token yet in the statement
  bool LineBegun = false;     // a byte other than a blank read on this line already
  bool Continued = false;     // this line goes on with the statement of the one before
  bool SemiPending = false;   // a ';' read, and nothing after it yet on its line
  bool InText = false;        // in a text stream
  bool InDump = false;        // in a dump section
  bool Held = false;          // the word is complete and waits for the byte after it
  bool BlankAfter = false;    // blanks stand between the held word and the byte after it
  char Quote = 0;
  char Operator = 0;   // the operator after a held word, when the block ended after it
  char Tail[2] = {0, 0};  // the last two bytes read before this block
  char Before = 0;     // the last byte of the token before the word ('a' for a name)
  char PrevToken = 0;  // the same, for the token being read
  char Next = 0;       // the first byte after the held word, past blanks ('\n': a line's end)
  char Next2 = 0;      // the byte after that, when Next is an operator
  KeptName Word;
  XbaseRules Rules;
  XLineMatch Match;
  XbaseQueue Queue;
  CScan C;
};

void StartXbase(XbaseReader& reader, const ReaderSink& sink);
// The next Size bytes of the source, of any size: a name, a comment or a line may run on into
// the next block.
void ReadXbase(XbaseReader& reader, const char* data, size_t size);
// The source has no more bytes.
void EndXbase(XbaseReader& reader);
