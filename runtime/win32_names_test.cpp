// The escapes of the Windows host's names, against a small code page of this test's own: every
// wide name comes back as itself, a name the page cannot spell stays apart from the one it
// would be spelt as at best, and each escape shows as "?".
#include "runtime/win32_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ASCII, U+00E9 (e acute) as 0x82 and U+00C9 (E acute) as 0x90, as code page 437 has them; the byte 0xFF is no text of
// it. With Pairs, also U+1F600 as four bytes, as a page of every character would spell it.
template <bool Pairs>
size_t Spell(const char16_t* units, size_t count, char* bytes, size_t room) {
  std::string spelt;
  if (count == 2 && Pairs && units[0] == 0xD83D && units[1] == 0xDE00)
    spelt = "\xF0\x9F\x98\x80";
  else if (count == 1 && units[0] < 0x80)
    spelt = std::string(1, static_cast<char>(units[0]));
  else if (count == 1 && units[0] == u'\u00E9')
    spelt = "\x82";
  else if (count == 1 && units[0] == u'\u00C9')
    spelt = "\x90";
  if (spelt.size() > room) return 0;
  spelt.copy(bytes, spelt.size());
  return spelt.size();
}

size_t Read(const char* bytes, size_t size, char16_t* units, size_t room) {
  size_t length = 0;
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (length == room) return NoName;
    if (byte == 0xF0 && i + 3 < size) {  // the one four-byte character
      if (room - length < 2) return NoName;
      units[length++] = 0xD83D;
      units[length++] = 0xDE00;
      i += 3;
    } else if (byte < 0x80) {
      units[length++] = byte;
    } else if (byte == 0x82) {
      units[length++] = u'\u00E9';
    } else if (byte == 0x90) {
      units[length++] = u'\u00C9';
    } else {
      return NoName;
    }
  }
  return length;
}

constexpr CodePage Page{Spell<false>, Read};
constexpr CodePage PageWithPairs{Spell<true>, Read};

std::string Encoded(std::u16string_view wide, const CodePage& page = Page) {
  char name[256];
  const size_t n = EncodeName(wide, page, name, sizeof name);
  return n == NoName ? "(no name)" : std::string(name, n);
}

std::u16string Decoded(std::string_view name, const CodePage& page = Page) {
  char16_t wide[256];
  const size_t n = DecodeName(name, page, wide, 256);
  return n == NoName ? u"(no name)" : std::u16string(wide, n);
}

std::string Shown(std::string_view name) {
  std::string shown(name.size(), '\0');
  shown.resize(ShownNameInto(name, shown.data()));
  return shown;
}

TEST(Win32NamesTest, EveryWideNameComesBackAsItself) {
  struct Case {
    const char* What;
    std::u16string Wide;
    std::string Name;
    std::string Shown;
    const CodePage* With = &Page;
  };
  const Case cases[] = {
      {"plain ASCII", u"SUB\\a.prg", "SUB\\a.prg", "SUB\\a.prg"},
      {"a letter of the page", u"\u00E9.prg", "\x82.prg", "\x82.prg"},
      {"a letter the page lacks, beside the one it would be spelt as at best", u"\u0142.prg",
       "\x1F" "0142.prg", "?.prg"},
      {"a capital the page lacks", u"\u00DAltimas.prg", "\x1F" "00DAltimas.prg", "?ltimas.prg"},
      {"the escape byte itself", u"a\x1F" "0041", "a\x1F" "001F0041", "a?0041"},
      {"a pair the page lacks: each unit", u"\xD83D\xDE00.prg", "\x1F" "D83D\x1F" "DE00.prg",
       "??.prg"},
      {"a pair the page spells", u"\xD83D\xDE00.prg", "\xF0\x9F\x98\x80.prg",
       "\xF0\x9F\x98\x80.prg", &PageWithPairs},
      {"an unpaired half", u"a\xDC00\xD83Dz", "a\x1F" "DC00\x1F" "D83Dz", "a??z"},
      {"nothing", u"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Encoded(c.Wide, *c.With), c.Name);
    EXPECT_EQ(Decoded(c.Name, *c.With), c.Wide);
    EXPECT_EQ(Shown(c.Name), c.Shown);
  }
  EXPECT_NE(Encoded(u"\u0142.prg"), Encoded(u"l.prg"));
}

// Only the escape EncodeName writes names a file: a list entry that holds the escape byte in any
// other way names none, and fails to open, as a control character does in a Windows name.
TEST(Win32NamesTest, OnlyTheEscapesOfTheEncodingAreNames) {
  struct Case {
    const char* What;
    std::string Name;
    const CodePage* With = &Page;
  };
  const Case cases[] = {
      {"a letter after it", "\x1F" "01G2"},
      {"lower-case digits", "\x1F" "00da"},
      {"too few digits at the end", "a\x1F" "014"},
      {"a broken one before a whole one", "\x1F\x1F" "0142"},
      {"NUL, which would end the name before the rest", "a.prg\x1F" "0000anything.prg"},
      {"a letter the page spells", "\x1F" "0041.prg"},
      {"a letter of the page beyond ASCII", "\x1F" "00E9.prg"},
      {"a pair the page spells", "\x1F" "D83D\x1F" "DE00.prg", &PageWithPairs},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.Name, *c.With), u"(no name)") << c.What;
  // What EncodeName writes: U+001F itself, units the page lacks, each half of a pair it lacks.
  EXPECT_EQ(Decoded("\x1F" "001F"), u"\x1F");
  EXPECT_EQ(Decoded("\x1F" "D83D\x1F" "DE00"), u"\xD83D\xDE00");
  EXPECT_EQ(Decoded("\x1F" "DC00"), u"\xDC00");
  EXPECT_EQ(Shown("\x1F" "01G2"), "\x1F" "01G2");
}

TEST(Win32NamesTest, WhatIsNoName) {
  // Bytes that are no text of the page, before or after an escape.
  EXPECT_EQ(Decoded("a\xFF.prg"), u"(no name)");
  EXPECT_EQ(Decoded("\x1F" "0142\xFF"), u"(no name)");
  // Text that does not fit the room given.
  char name[9];
  EXPECT_EQ(EncodeName(u"abcd", Page, name, 4), 4u);
  EXPECT_EQ(EncodeName(u"abc\u0142", Page, name, 7), NoName);
  EXPECT_EQ(EncodeName(u"abc\u0142", Page, name, 8), 8u);
  char16_t wide[2];
  EXPECT_EQ(DecodeName("ab", Page, wide, 2), 2u);
  EXPECT_EQ(DecodeName("abc", Page, wide, 2), NoName);
  EXPECT_EQ(DecodeName("a\x1F" "0142\x1F" "0142", Page, wide, 2), NoName);
}

}  // namespace
