// The scanner of C text: comments, strings, character constants and preprocessor lines are
// passed over, the rest is read as names and other tokens, and the functions that Harbour's
// HB_FUNC macros define are tagged. It reads a range of a block at a time, so that the C
// reader gives it whole blocks and the xBase reader the lines of a #pragma BEGINDUMP section,
// both counting lines on a track of their own. When nobody wants references, the code between
// the places that matter (strings, comments, names that may be HB_FUNC's) is passed over whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/c_kept_name.h"
#include "lang/found.h"
#include "lang/line_track.h"

enum class CMode : uint8_t {
  Code,
  Name,
  DirectiveName,  // a name in a preprocessor line: passed over, its first bytes kept
  Number,
  NumberQuote,   // a ' inside a number: a digit separator when a digit or letter follows
  String,        // Quote holds the closing byte
  StringEscape,  // after a backslash in a string
  RawOpen,       // R"delimiter( : reading the delimiter
  RawString,     // the body of a raw string, up to )delimiter"
  BlockComment,
  BlockStar,     // a '*' in a block comment: a '/' next ends it
  LineComment,
  LineEscape,    // a backslash in a line comment: a line end next continues it
  Slash,         // a '/' in code: a comment may begin
  Splice,        // a backslash in code: a line end next joins the lines
};

// Where the scanner stands in the Harbour function macros.
enum class CStep : uint8_t {
  None,
  Macro,    // HB_FUNC, HB_FUNC_STATIC or HB_FUNC_TRANSLATE read: '(' next
  Open,     // its '(' read: the name next
  Named,    // the name read and held: ')' (or ',' after HB_FUNC_TRANSLATE) next
  Closed,   // HB_FUNC( NAME ) read: a definition unless ';' follows
};

enum class CMacro : uint8_t { Func, Static, Translate };

struct CScan {
  CMode Mode = CMode::Code;
  CStep Step = CStep::None;
  CMacro Macro = CMacro::Func;
  bool InDirective = false;  // in a preprocessor line
  bool LineBlank = true;     // nothing but blanks yet on this line: a '#' begins a directive
  bool SkipLf = false;       // the last block ended in a CR: an LF first is its line end
  char Quote = 0;
  char LastByte = 0;  // the number's last byte, for a sign after its exponent
  uint8_t DelimiterLength = 0;
  uint8_t PrefixLength = 0;  // of a name in a preprocessor line, up to 4
  char Prefix[4];
  char Tail[4] = {0, 0, 0, 0};  // the last bytes of the blocks before
  bool RunAtEnd = false;  // the last range ended in code passed over for tags only
  uint8_t Matched = 0;  // of ")delimiter\"" at the end of a raw string
  char Delimiter[16];
  KeptName Word;  // the name being read, or the HB_FUNC name held
};

// Sets the scanner to the start of a source.
void StartCScan(CScan& scan);
// Scans Data[From, To) of the track's current block, handing what it finds to Sink.
void ScanC(CScan& scan, LineTrack& track, const ReaderSink& sink, const char* data, size_t from,
           size_t to);
// The track's block ends after the bytes scanned: a name is kept for the next.
void EndCBlock(CScan& scan, LineTrack& track, const char* data, size_t size);
// The C text ends (the source's end, or a dump section's): a name held is handed on.
// Data is the track's current block, or null once the source's last block has ended.
void FinishCScan(CScan& scan, LineTrack& track, const ReaderSink& sink, const char* data);
// A line's '#' was read by someone else: the rest of the line is a preprocessor line.
void EnterCDirective(CScan& scan);
