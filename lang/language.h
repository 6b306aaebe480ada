// The languages whose readers follow a source's text across lines, told by the extension of the
// source's name. A source of any other extension is read line by line, by the tag rules of a
// single line (scanner/tag_rules.h).
#pragma once

#include <cstdint>
#include <string_view>

enum class Language : uint8_t {
  Lines,   // any other extension: the rules of a single line
  Xbase,   // .prg .ch: Clipper and Harbour
  Pascal,  // .pas .pp .inc .lpr .dpr
  C,       // .c .cpp: Harbour's functions written in C
};

// The reader a source's name chooses, by the extension after its last dot (ASCII letter case
// ignored); a dot in a folder's name is no extension. Windows names have the backslash as a
// separator too.
Language LanguageOfName(std::string_view name, bool windowsNames);

// The language as a tags file's "language:" field and its kind descriptions name it.
std::string_view LanguageName(Language language);
