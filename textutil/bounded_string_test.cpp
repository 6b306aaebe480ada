// Tests of BoundedString: the cut on store, the dropped excess of an append, and the order on
// unsigned codes.
#include "textutil/bounded_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedStringTest, StoreKeepsTheFirstCharacters) {
  BoundedString<5> s("abcdefg");
  EXPECT_EQ(s.View(), "abcde");
  EXPECT_TRUE(s.Full());

  const BoundedString<20> longer("0123456789");
  BoundedString<3> cut(longer);
  EXPECT_EQ(cut.View(), "012");

  s = std::string_view("xy");
  EXPECT_EQ(s.View(), "xy");
  s = std::string_view("");
  EXPECT_TRUE(s.Empty());

  const Str255 whole(std::string(300, 'q'));
  EXPECT_EQ(whole.Length, 255);
}

TEST(BoundedStringTest, AppendDropsTheExcess) {
  BoundedString<4> s("ab");
  s.Append("cdef");
  EXPECT_EQ(s.View(), "abcd");
  s.Append('e');
  s.Append("fg");
  EXPECT_EQ(s.View(), "abcd");

  Str255 big(std::string(254, 'a'));
  big.Append('b');
  big.Append('c');
  EXPECT_EQ(big.Length, 255);
  EXPECT_EQ(big.At(255), 'b');
}

TEST(BoundedStringTest, AtGivesUnsignedCodes) {
  const BoundedString<3> s("a\x80\xFF");
  EXPECT_EQ(s.At(1), 97);
  EXPECT_EQ(s.At(2), 128);
  EXPECT_EQ(s.At(3), 255);
}

TEST(BoundedStringTest, Order) {
  struct Case {
    std::string a;
    std::string b;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {"\x80", "z", std::strong_ordering::greater},  // codes are unsigned
      {"\xFF", "\x7F", std::strong_ordering::greater},
      {"abc", "abd", std::strong_ordering::less},
      {"alpha", "alpha2", std::strong_ordering::less},  // a prefix is less
      {"", "a", std::strong_ordering::less},
      {"", "", std::strong_ordering::equal},
      {"abc", "abc", std::strong_ordering::equal},
      {"ABC", "abc", std::strong_ordering::less},  // no case folding
      {"b", "abc", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.a + "\" vs \"" + c.b + "\"");
    const BoundedString<10> a(c.a);
    const BoundedString<20> b(c.b);
    EXPECT_TRUE((a <=> b) == c.expected);
    EXPECT_TRUE((b <=> a) == 0 <=> (a <=> b));  // reversed operands reverse the order
    EXPECT_EQ(a == b, c.expected == std::strong_ordering::equal);
    EXPECT_TRUE(CompareText(c.a, c.b) == c.expected);
  }
}

TEST(BoundedStringTest, EqualityNeedsSameLength) {
  const BoundedString<5> cut("abcdefg");
  EXPECT_TRUE(cut == BoundedString<5>("abcde"));
  EXPECT_FALSE(cut == BoundedString<10>("abcdefg"));
  EXPECT_FALSE(BoundedString<3>("ab") == BoundedString<3>(std::string_view("ab\0", 3)));
}

}  // namespace
