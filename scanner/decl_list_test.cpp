// The declaration list must come out exactly as an insertion that walks from the head would
// leave it; the index is checked against that walk on many random names.
#include "scanner/decl_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "textutil/case_fold.h"

namespace {

// The walk from the head: a new entry goes before the first entry whose folded name is
// strictly greater, so equal names keep the order in which they were found.
std::vector<int> WalkOrder(const std::vector<std::string>& names) {
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    Str255 key = LowerCaseText(names[i]);
    auto at = order.begin();
    while (at != order.end() && !(CompareText(key, LowerCaseText(names[*at])) < 0)) ++at;
    order.insert(at, i);
  }
  return order;
}

struct Built {
  std::deque<DeclEntry> Blocks;  // never moves an element once placed
  std::deque<IndexNode> Nodes;
  DeclList List;
};

void Build(Built& built, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    DeclEntry& entry = built.Blocks.emplace_back();
    entry.Name = std::string_view(name);
    entry.Next = nullptr;
    for (int n = SpareNodesWanted(built.List); n > 0; --n)
      AddSpareNode(built.List, &built.Nodes.emplace_back());
    InsertEntry(built.List, entry);
  }
}

std::vector<int> ListOrder(const Built& built) {
  std::vector<int> order;
  const DeclEntry* last = nullptr;
  for (const DeclEntry* e = built.List.Head; e != nullptr; e = e->Next) {
    for (size_t i = 0; i < built.Blocks.size(); ++i)
      if (&built.Blocks[i] == e) order.push_back(static_cast<int>(i));
    last = e;
  }
  EXPECT_EQ(built.List.Tail, last);
  return order;
}

std::vector<std::string> Names(const Built& built) {
  std::vector<std::string> names;
  for (const DeclEntry* e = built.List.Head; e != nullptr; e = e->Next)
    names.emplace_back(e->Name.View());
  return names;
}

TEST(DeclListTest, OrdersByFoldedNameKeepingFoundOrderOfEqualNames) {
  struct Case {
    const char* What;
    std::vector<std::string> Found;
    std::vector<std::string> Listed;
  };
  const Case cases[] = {
      {"equal names in found order", {"Init", "Main", "INIT", "init"}, {"Init", "INIT", "init", "Main"}},
      {"a prefix is less", {"Beta", "alpha2", "Alpha"}, {"Alpha", "alpha2", "Beta"}},
      {"underscore between digits and letters", {"abc", "_x", "9lives", "Zed"}, {"9lives", "_x", "abc", "Zed"}},
      {"the empty name first", {"Main", "", "A"}, {"", "A", "Main"}},
      {"capital A diaeresis orders like small", {"\x84" "b", "\x8E" "a", "\x84" "c"}, {"\x8E" "a", "\x84" "b", "\x84" "c"}},
      {"codes above 127 after letters", {"\xE1", "z", "\x80"}, {"z", "\x80", "\xE1"}},
      {"one entry", {"Only"}, {"Only"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Built built;
    Build(built, c.Found);
    EXPECT_EQ(Names(built), c.Listed);
  }
}

TEST(DeclListTest, MatchesTheWalkFromTheHeadOnRandomNames) {
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    // Few letters and short names make many equal and prefix keys, in every letter case.
    const int count = 1 + static_cast<int>(random() % 1500);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      // Half of them share their first fifteen or more characters, past the prefix test.
      std::string name = random() % 2 ? "" : random() % 2 ? "abcdefghijklmno" : "ABCDEFGHIJKLMNOp";
      int length = static_cast<int>(random() % 4);
      for (int k = 0; k < length; ++k) name += "aAbB_9\x8E\x84"[random() % 8];
      names.push_back(name);
    }
    Built built;
    Build(built, names);
    ASSERT_EQ(ListOrder(built), WalkOrder(names)) << "round " << round;
  }
}

TEST(DeclListTest, SortedAndReversedInputsStayBalancedAndOrdered) {
  for (bool reversed : {false, true}) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "N%05d", reversed ? 4999 - i : i);
      names.push_back(text);
    }
    Built built;
    Build(built, names);
    std::vector<std::string> listed = Names(built);
    ASSERT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    // 5000 keys in nodes of at least seven keys need no more than five levels.
    EXPECT_LE(built.List.Height, 5);
  }
}

TEST(DeclListTest, CapacityFigureRoundsToTheNearestEntry) {
  const struct {
    uint64_t Bytes;
    uint64_t Figure;
  } cases[] = {{0, 0}, {28, 0}, {29, 1}, {56, 1}, {57, 1}, {641, 11}, {997, 17}, {998, 18},
               {57ull * 100000000 + 29, 100000001}};
  for (const auto& c : cases) EXPECT_EQ(CapacityFigure(c.Bytes), c.Figure) << c.Bytes;
}

}  // namespace
