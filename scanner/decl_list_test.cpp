// The declaration list must come out exactly as an insertion that walks from the head would
// leave it: checked against that walk on many random names, and against a stable sort of the
// folded names where several blocks are merged.
#include "scanner/decl_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/testing/test_host.h"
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

// A list built on a heap of the test host: each name an entry in the order given.
struct Built {
  TestHost Host;
  EntryHeap Heap;
  std::unique_ptr<DeclList> List = std::make_unique<DeclList>();
  std::unique_ptr<OrderCursor> Cursor = std::make_unique<OrderCursor>();
  std::vector<uint32_t> Slots;  // of each name, in the order given
  std::vector<std::string> Given;
  std::vector<std::pair<uint32_t, std::string>> Sources;  // each record's slot and name
  bool Exhausted = false;

  explicit Built(uint64_t budget = uint64_t{1} << 30, uint32_t shift = 10) {
    List->Shift = shift;  // 1,024 entries a block, so that a few thousand fill several
    Host.MemoryCap = HeapReserve + budget;
    InstallHeapHook(Heap, [](void* exhausted, size_t) { *static_cast<bool*>(exhausted) = true; },
                    &Exhausted);
    MeasureHeap(Heap, Host);
  }
};

// False when the heap ran out before all names were in. With Sources, a source's record
// takes a slot before a name now and then, as in a run: records are in no order and no key.
// With LongNames, some of the sources' names are too long for their slot and take slots of
// the block's top.
bool Build(Built& built, const std::vector<std::string>& names, bool sources = false,
           bool longNames = false) {
  std::mt19937 random(7);
  for (const std::string& name : names) {
    uint32_t slot = 0;
    if (sources && random() % 5 == 0) {
      std::string display = "SOURCE" + name;
      if (longNames && random() % 3 == 0)
        display.resize(32 + random() % 3000, static_cast<char>('a' + random() % 26));
      display.resize(std::min<size_t>(display.size(), longNames ? 4096 : SourceRecord::InlineChars));
      const char* far = nullptr;
      if (display.size() > SourceRecord::InlineChars) {
        far = AddName(*built.List, built.Heap, display);
        if (far == nullptr) return false;
      }
      SourceRecord record = MakeSourceRecord(display, far);
      unsigned char* memory = AddSlot(*built.List, built.Heap, slot);
      if (memory == nullptr) return false;
      std::memcpy(memory, &record, sizeof record);
      built.Sources.emplace_back(slot, display);
    }
    unsigned char* memory = AddSlot(*built.List, built.Heap, slot);
    if (memory == nullptr) return false;
    Declaration entry{};
    entry.Name = CutTo<DeclName::Capacity>(name);
    entry.Kind = random() % 2 ? 'F' : 'P';
    std::memcpy(memory, &entry, sizeof entry);
    AddEntry(*built.List, slot);
    built.Slots.push_back(slot);
    built.Given.push_back(name);
  }
  return true;
}

// The positions in the given order of the names as the sorted list walks them.
std::vector<int> ListOrder(Built& built, const WorkShare& share = WorkShare{}) {
  SortEntries(*built.List, share);
  StartOrder(*built.Cursor, *built.List);
  std::vector<int> order;
  for (uint32_t slot; NextInOrder(*built.Cursor, *built.List, slot);) {
    auto at = std::lower_bound(built.Slots.begin(), built.Slots.end(), slot);
    EXPECT_TRUE(at != built.Slots.end() && *at == slot) << slot;
    order.push_back(static_cast<int>(at - built.Slots.begin()));
  }
  return order;
}

std::vector<std::string> Names(Built& built) {
  std::vector<std::string> names;
  for (int i : ListOrder(built)) names.push_back(built.Given[static_cast<size_t>(i)]);
  return names;
}

// The report's order put another way: a stable sort on the folded names.
std::vector<int> StableOrder(const std::vector<std::string>& names) {
  std::vector<int> order(names.size());
  for (size_t i = 0; i < names.size(); ++i) order[i] = static_cast<int>(i);
  std::vector<std::string> keys;
  for (const std::string& name : names) keys.emplace_back(LowerCaseText(name.substr(0, 20)).View());
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return CompareText(keys[a], keys[b]) < 0; });
  return order;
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
    ASSERT_TRUE(Build(built, c.Found));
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
      // Half of them share their first fifteen or more characters, past the sort key.
      std::string name = random() % 2 ? "" : random() % 2 ? "abcdefghijklmno" : "ABCDEFGHIJKLMNOp";
      int length = static_cast<int>(random() % 4);
      for (int k = 0; k < length; ++k) name += "aAbB_9\x8E\x84"[random() % 8];
      names.push_back(name);
    }
    Built built;
    ASSERT_TRUE(Build(built, names));
    ASSERT_EQ(ListOrder(built), WalkOrder(names)) << "round " << round;
  }
}

// Several blocks, each sorted on its own and merged: names of every length in every letter
// case, many equal or equal in their first twelve characters, and sorted and reversed runs.
TEST(DeclListTest, BlocksMergeIntoTheOrderOfAStableSort) {
  std::mt19937 random(4711);
  std::vector<std::string> names;
  const int count = 3 * 1024 + 234;
  for (int i = 0; i < count; ++i) {
    std::string name;
    switch (random() % 4) {
      case 0: {  // sorted, then reversed
        char text[8];
        std::snprintf(text, sizeof text, "N%05d", i < count / 2 ? i : count - i);
        name = text;
        break;
      }
      case 1:
        name = random() % 2 ? "LongCommonPrefix" : "longcommonprefiX";
        break;
      default:
        break;
    }
    const int length = static_cast<int>(random() % 6);
    for (int k = 0; k < length; ++k) name += "aAbBzZ_9\x8E\x84"[random() % 10];
    names.push_back(name);
  }
  for (bool sources : {false, true}) {
    SCOPED_TRACE(sources ? "sources' records among the entries" : "entries only");
    Built built;
    ASSERT_TRUE(Build(built, names, sources));
    EXPECT_EQ(built.List->BlockCount, 4u);
    EXPECT_EQ(ListOrder(built), StableOrder(names));
  }
}

// The sort shared out over threads: the keys made from parts of the slots and dealt by their
// first character, then the buckets sorted each on its own. The tasks run here one after the
// other, as the threads would take them, so that the test is the same on every run.
TEST(DeclListTest, SharedSortGivesTheOrderOfAStableSort) {
  const WorkShare share{[](void*, uint32_t count, ShareTask task, void* context) {
                          for (uint32_t i = count; i-- > 0;) task(context, i);  // any order
                        },
                        nullptr, 6};
  std::mt19937 random(99);
  std::vector<std::string> names;
  for (int i = 0; i < 70000; ++i) {
    std::string name = i % 3 == 0 ? "Common" : "";
    const int length = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < length; ++k) name += "aAbBcC_1\x8E\x84"[random() % 10];
    names.push_back(name);
  }
  for (bool sources : {false, true}) {
    SCOPED_TRACE(sources ? "sources' records among the entries" : "entries only");
    // One block holds them all.
    Built built(uint64_t{1} << 30, 17);
    ASSERT_TRUE(Build(built, names, sources));
    ASSERT_EQ(built.List->BlockCount, 1u);
    EXPECT_EQ(ListOrder(built, share), StableOrder(names));
  }
}

// The order cut into pieces across the sorted blocks, as the threads that write the report
// take it: each piece holds exactly the next entries of the walk in order, whatever the sizes.
TEST(DeclListTest, OrderCutIntoPiecesAcrossTheBlocks) {
  std::mt19937 random(11);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    for (int k = 0, n = 1 + static_cast<int>(random() % 4); k < n; ++k)
      name += "aAbB_\x8E"[random() % 6];
    names.push_back(name);
  }
  Built built;
  ASSERT_TRUE(Build(built, names));
  ASSERT_GE(built.List->BlockCount, 4u);
  SortEntries(*built.List);
  StartOrder(*built.Cursor, *built.List);
  std::vector<uint32_t> walk;
  for (uint32_t slot; NextInOrder(*built.Cursor, *built.List, slot);) walk.push_back(slot);
  const DeclList& list = *built.List;
  for (uint64_t size : {1u, 7u, 100u, 999u, 5000u}) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    std::vector<uint32_t> at(list.BlockCount, 0), cut(list.BlockCount, 0);
    size_t taken = 0;
    while (taken < walk.size()) {
      const uint64_t count = std::min<uint64_t>(size, walk.size() - taken);
      SplitOrder(list, at.data(), count, cut.data());
      std::vector<uint32_t> piece;
      for (uint32_t b = 0; b < list.BlockCount; ++b)
        for (uint32_t k = at[b]; k < cut[b]; ++k) piece.push_back(list.Blocks[b].Keys[k].Slot);
      std::vector<uint32_t> expected(walk.begin() + static_cast<long>(taken),
                                     walk.begin() + static_cast<long>(taken + count));
      std::sort(piece.begin(), piece.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(piece, expected) << "the piece from entry " << taken;
      taken += count;
      at = cut;
    }
  }
}

// Sources' names too long for their slot are kept in slots given up at the top of a block:
// the entries' order is untouched, and every name comes back whole after the sort.
TEST(DeclListTest, LongSourceNamesKeptWholeBesideTheEntries) {
  std::mt19937 random(5);
  std::vector<std::string> names;
  for (int i = 0; i < 6000; ++i) names.push_back(std::to_string(random() % 500).insert(0, 1, 'N'));
  Built built;
  ASSERT_TRUE(Build(built, names, true, true));
  EXPECT_GT(built.List->BlockCount, 6u) << "the names take room of their own";
  EXPECT_EQ(ListOrder(built), StableOrder(names));
  for (const auto& [slot, display] : built.Sources) {
    const auto& record = *reinterpret_cast<const SourceRecord*>(SlotAt(*built.List, slot));
    EXPECT_EQ(FileNameOf(record), display);
  }
}

// A name that needs more slots than the budget has left is refused through the hook.
TEST(DeclListTest, LongNameBeyondTheBudgetIsRefused) {
  Built built(40 * EntryCost);
  EXPECT_EQ(AddName(*built.List, built.Heap, std::string(20 * SlotSize, 'n')) != nullptr, true);
  EXPECT_FALSE(built.Exhausted);
  EXPECT_EQ(AddName(*built.List, built.Heap, std::string(20 * SlotSize + 1, 'n')), nullptr);
  EXPECT_TRUE(built.Exhausted);
}

// The budget ends inside a block: the last block holds what the budget left, to its last
// entry, and the request after it is refused through the hook.
TEST(DeclListTest, LastBlockTakesTheBudgetToItsLastEntry) {
  const uint64_t fit = 1024 + 100;
  Built built(fit * EntryCost + EntryCost - 1);
  std::vector<std::string> names;
  for (uint64_t i = 0; i < fit + 1; ++i) {
    std::string name = std::to_string(fit - i);
    names.push_back(name.insert(0, 1, 'N'));
  }
  EXPECT_FALSE(Build(built, names));
  EXPECT_TRUE(built.Exhausted);
  EXPECT_EQ(built.Given.size(), fit);
  EXPECT_EQ(built.List->BlockCount, 2u);
  EXPECT_EQ(built.List->Blocks[1].Capacity, 100u);
  names.pop_back();
  EXPECT_EQ(ListOrder(built), StableOrder(names));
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
