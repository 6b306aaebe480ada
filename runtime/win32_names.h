// File names of the Windows host. The system names files in UTF-16; the tool carries names as
// bytes in the OEM code page, the character set of DOS. A UTF-16 code unit that the code page
// cannot spell exactly travels as an escape that no real file name can hold (control
// characters are invalid in Windows names): the byte 0x1F and the four upper-case hex digits
// of the code unit. So every name the system lists opens as itself, and shows with the code
// page's replacement character "?" in its place. Plain functions without Windows headers: the
// code page's own conversion is handed in, so that every host builds and tests the escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr char NameEscape = '\x1F';
// The escape byte and its four hex digits.
inline constexpr size_t EscapeSize = 5;
// The most bytes one UTF-16 code unit of a name can take: an escape.
inline constexpr size_t MaxBytesPerUnit = EscapeSize;
// What a conversion answers when the text is no name or does not fit.
inline constexpr size_t NoName = SIZE_MAX;

// The code page's side of the conversion.
struct CodePage {
  // The bytes of one character, Count code units (1, or 2 for a surrogate pair), in the code
  // page, at most Room of them; 0 when the code page has no exact form of it.
  size_t (*Spell)(const char16_t* units, size_t count, char* bytes, size_t room);
  // The UTF-16 text of Size bytes that hold no escape, at most Room units; NoName when the
  // bytes are no text of the code page or the text does not fit.
  size_t (*Read)(const char* bytes, size_t size, char16_t* units, size_t room);
};

// Wide text as the tool carries a name, into Name (at most Room bytes; MaxBytesPerUnit for
// each code unit is always enough). U+001F itself goes as an escape, so that no text the
// escapes decode to is ambiguous. Returns the length, or NoName when it does not fit.
size_t EncodeName(std::u16string_view wide, const CodePage& page, char* name, size_t room);

// A name back in UTF-16, into Wide (at most Room units): the escapes as their code units, the
// bytes between them through the code page. Only an escape that EncodeName would write names a
// file: a 0x1F that four upper-case hex digits do not follow, an escape of NUL, and one of a
// character the code page spells, are no name (as a control character is none on Windows).
// Returns the length, or NoName.
size_t DecodeName(std::string_view name, const CodePage& page, char16_t* wide, size_t room);

// The name as it is shown: each escape as "?", the rest as it is. Shown needs room for
// Name's length; returns the shown length.
size_t ShownNameInto(std::string_view name, char* shown);
