// The parser that GNU Global runs for xBase and Pascal sources: Global's plug-in for a ctags
// program starts it once for a whole run of gtags, hands it one path a line on its standard
// input, and takes its answer for each: a line per definition (D) and per reference (R),
// "D NAME LINE PATH IMAGE", and then the terminator it named. Definitions are the
// tags of the tags file, names and lines alike; references are every other name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/host.h"
#include "textutil/bounded_string.h"

struct FilterSettings {
  // What ends each answer, exactly as --filter-terminator=TEXT gives it (Global's plug-in puts
  // the line end in it); none without the option.
  BoundedString<255> Terminator;
  // The tree whose declarations tell how names are spelled: the folder Global runs the parser
  // in, its top.
  NameText Tree = ".";
};

// Answers every path of the standard input until it ends, on the standard output, through
// Host. A source that cannot be read, or that holds a NUL byte (no text), answers nothing but
// its terminator. Returns the exit status: 0, or 1 when the output could not be written or,
// while the tree's spellings are learned, nobody reads it any more (Global has gone).
int RunFilter(Host& host, const FilterSettings& settings);

// Reads the settings from the options Global's plug-in starts the parser with; every option
// but the terminator is ctags' own and has no say here.
FilterSettings SettingsOf(int argc, const char* const* argv);
