// Tests of BoundedString: the cut that only CutTo makes, the dropped excess of an append, and
// the order on unsigned codes.
#include "textutil/bounded_string.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

TEST(BoundedStringTest, CutToKeepsTheFirstCharacters) {
  BoundedString<5> s = CutTo<5>("abcdefg");
  EXPECT_EQ(s.View(), "abcde");
  EXPECT_TRUE(s.Full());

  const BoundedString<20> longer("0123456789");
  BoundedString<3> cut = CutTo<3>(longer);
  EXPECT_EQ(cut.View(), "012");

  s = CutTo<5>("xy");
  EXPECT_EQ(s.View(), "xy");
  s.CutFrom("");
  EXPECT_TRUE(s.Empty());

  const Str255 whole = CutTo<255>(std::string(300, 'q'));
  EXPECT_EQ(whole.Length, 255);
}

// A value that may be longer than the variable never goes in by itself: nobody can overlook
// the cut at an assignment. What always fits converts as it stands.
static_assert(!std::is_convertible_v<std::string_view, BoundedString<5>>);
static_assert(!std::is_constructible_v<BoundedString<3>, const BoundedString<20>&>);
static_assert(!std::is_assignable_v<BoundedString<33>&, const Str255&>);
static_assert(!std::is_constructible_v<BoundedString<5>, const char (&)[7]>);
static_assert(std::is_convertible_v<const BoundedString<20>&, Str255>);
static_assert(std::is_convertible_v<const char (&)[6], BoundedString<5>>);

TEST(BoundedStringTest, WhatFitsConvertsWhole) {
  const BoundedString<20> name("OpenDbf");
  const Str255 wide = name;
  EXPECT_EQ(wide.View(), "OpenDbf");
  const BoundedString<5> literal = "abcde";
  EXPECT_EQ(literal.View(), "abcde");
}

TEST(BoundedStringTest, AppendDropsTheExcess) {
  BoundedString<4> s = "ab";
  s.Append("cdef");
  EXPECT_EQ(s.View(), "abcd");
  s.Append('e');
  s.Append("fg");
  EXPECT_EQ(s.View(), "abcd");

  Str255 big = CutTo<255>(std::string(254, 'a'));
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
    const BoundedString<10> a = CutTo<10>(c.a);
    const BoundedString<20> b = CutTo<20>(c.b);
    EXPECT_TRUE((a <=> b) == c.expected);
    EXPECT_TRUE((b <=> a) == 0 <=> (a <=> b));  // reversed operands reverse the order
    EXPECT_EQ(a == b, c.expected == std::strong_ordering::equal);
    EXPECT_TRUE(CompareText(c.a, c.b) == c.expected);
  }
}

TEST(BoundedStringTest, EqualityNeedsSameLength) {
  const BoundedString<5> cut = CutTo<5>("abcdefg");
  EXPECT_TRUE(cut == BoundedString<5>("abcde"));
  EXPECT_FALSE(cut == BoundedString<10>("abcdefg"));
  EXPECT_FALSE(BoundedString<3>("ab") == CutTo<3>(std::string_view("ab\0", 3)));
}

}  // namespace
