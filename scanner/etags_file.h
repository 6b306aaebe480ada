// The Emacs TAGS file (the etags format), which Emacs' xref and find-tag read: a section per
// source in the order read, a form feed and a line end, "FILE,SIZE" and a line end, SIZE
// counting the bytes of the section's tag lines; then a line per tag in the order found,
// TEXT DEL NAME SOH LINE,OFFSET and LF, where TEXT is the tag's line from its start through the
// name and OFFSET the byte offset of that line in the source. A source without tags has no
// section.
#pragma once

#include <string_view>

#include "scanner/output_format.h"

extern const OutputFormat EtagsFormat;

// Whether a file that begins with Start (the whole file when Whole) is a TAGS file, which a
// TAGS file may replace: an empty one, or one that begins with a section's head.
bool IsEtagsFileStart(std::string_view start, bool whole);
