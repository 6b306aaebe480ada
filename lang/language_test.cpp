// Which reader a source's name chooses.
#include "lang/language.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageTest, ChosenByTheExtensionInAnyLetterCase) {
  struct Case {
    const char* Name;
    bool Windows;
    Language Expected;
  } cases[] = {
      {"main.prg", false, Language::Xbase},   {"SRC/MAIN.PRG", false, Language::Xbase},
      {"hbclass.ch", false, Language::Xbase}, {"unit1.pas", false, Language::Pascal},
      {"a.PP", false, Language::Pascal},      {"defs.inc", false, Language::Pascal},
      {"proj.lpr", false, Language::Pascal},  {"proj.Dpr", false, Language::Pascal},
      {"trim.c", false, Language::C},         {"x.cpp", false, Language::C},
      {"x.h", false, Language::Lines},        {"README", false, Language::Lines},
      {"src.prg/main", false, Language::Lines},  // the dot is a folder's
      {"src.prg\\main", true, Language::Lines},
      {"src.prg\\main", false, Language::Lines},  // on Linux a backslash is a character of the name
      {"main.prg.bak", false, Language::Lines}, {".prg", false, Language::Xbase},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfName(c.Name, c.Windows), c.Expected) << c.Name;
}

}  // namespace
