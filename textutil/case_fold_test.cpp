// Tests of case folding on code page 437: every one of the 256 codes, and the text form.
#include "textutil/case_fold.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(LowerCaseCharTest, EveryCode) {
  // Above 127 only these eight capitals change; the rest of 128..165 are small letters or
  // signs already, and 166..255 (Greek, box drawing) have no small forms here.
  const std::map<int, int> accented = {{128, 135}, {142, 132}, {143, 134}, {144, 130},
                                       {146, 145}, {153, 148}, {154, 129}, {165, 164}};
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    int expected = code;
    if (code >= 'A' && code <= 'Z') expected = code + 32;
    if (auto it = accented.find(code); it != accented.end()) expected = it->second;
    EXPECT_EQ(LowerCaseChar(static_cast<unsigned char>(code)), expected);
  }
}

TEST(LowerCaseTextTest, FoldsEveryCharacterAndKeepsTheLength) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"FUNCTION", "function"},
      {"FuNcTiOn Main_1(x, Y); @[`{", "function main_1(x, y); @[`{"},
      {"\x8E" "BC\x80\x81\xA5\xA6\xFF", "\x84" "bc\x87\x81\xA4\xA6\xFF"},
      {std::string("A\0B", 3), std::string("a\0b", 3)},
      {std::string(300, 'Q'), std::string(255, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(LowerCaseText(c.text).View(), c.expected);
  }
}

TEST(LowerCaseTextTest, FoldedAccentedCapitalOrdersLikeItsSmallForm) {
  EXPECT_TRUE(LowerCaseText("\x8Epfel") == LowerCaseText("\x84pfel"));
  EXPECT_TRUE(LowerCaseText("\x8Epfel") < LowerCaseText("\x85"));
}

TEST(LowerCaseIntoTest, FoldsInPlace) {
  char buffer[] = "MiXeD\x9A";
  LowerCaseInto(buffer, 6, buffer);
  EXPECT_EQ(std::string_view(buffer, 6), "mixed\x81");
}

}  // namespace
