// The text routines of the scanner: padding to a column, the n-th word under a delimiter set,
// tab expansion, and forcing the extension of a file name. Each takes its texts by value (a
// text longer than 255 characters is cut to 255 first; a file name is taken whole), keeps no
// state, never allocates and returns a new string that the caller may cut further.
#pragma once

#include <cstdint>
#include <string_view>

#include "textutil/bounded_string.h"
#include "textutil/char_set.h"

// Text with copies of Fill added on the right up to Width characters; never shortens Text.
Str255 PadRight(std::string_view text, unsigned char fill, uint8_t width);
Str255 PadRight(std::string_view text, uint8_t width);

// Text with copies of Fill added on the left up to Width characters; never shortens Text.
Str255 PadLeft(std::string_view text, unsigned char fill, uint8_t width);
Str255 PadLeft(std::string_view text, uint8_t width);

// The word with number WordNumber (from 1) of Text, a word being a maximal run of characters
// outside Delimiters; empty when there is no such word (always for word 0).
Str255 NthWord(uint8_t wordNumber, std::string_view text, const CharSet& delimiters);

// Text with each tab replaced by spaces up to the next multiple of TabSize; growth stops at
// 255 characters. Tab size 0 gives the empty text.
Str255 ExpandTabs(std::string_view text, uint8_t tabSize);

// PathName with its extension (the text after the last dot that no backslash or slash follows)
// replaced by Extension, or with "." and Extension appended. A name routine rather than a text
// routine: the name is taken whole, up to the longest name the run keeps, and so is the result.
ReportNameText ReplaceExtension(std::string_view pathName, std::string_view extension);
