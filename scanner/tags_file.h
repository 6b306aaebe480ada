// The tags file: every tag of the run for editors that read the vi tags format (format 2), in
// place of the report. The pseudo-tags first, then one line per tag,
// NAME<TAB>FILE<TAB>LINE;"<TAB>KIND, with "file:" for a routine of its file alone and
// "class:X" for a method of class X, ordered by name with the ASCII letters folded to capitals
// (sorted "foldcase", as vim searches it), equal names in the order found; lines end in LF.
#pragma once

#include <string_view>

#include "scanner/output_format.h"

extern const OutputFormat TagsFormat;

// Whether the tags file can name a source of Name at all: a name that holds a TAB or a line
// end would break its line, and the standard input is no file an editor opens.
bool CanNameInTags(std::string_view name);

// Whether a file that begins with Start (the whole file when Whole) is a tags file, which a
// tags file may replace: an empty one, one whose first line is a pseudo-tag, or one whose lines
// (all those Start holds whole) are each a well-formed tag, with no NUL byte anywhere.
bool IsTagsFileStart(std::string_view start, bool whole);
