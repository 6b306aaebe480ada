// The report's order of the declaration list: by name with letter case ignored, equal names in
// the order found. Made once every source is read: each block's keys are made and sorted
// (decl_sort.cpp, shared out over the run's threads), then the sorted blocks are merged as the
// report is written, or cut into pieces of the merged order that threads write side by side
// (decl_merge.cpp).
#pragma once

#include <cstdint>

#include "scanner/decl_list.h"
#include "scanner/work_share.h"

// The prefix of a name's sort key, its characters folded by Fold.
KeyPrefix PrefixOf(std::string_view name, const FoldTable& fold);

// Whether entry A goes before entry B: by folded name (the list's fold), then in the order
// found.
bool EntryBefore(const DeclList& list, const SortKey& a, const SortKey& b);

// A block of fewer keys is sorted on one thread: sharing would cost more than it saves.
inline constexpr uint64_t ShareSortFrom = uint64_t{1} << 16;

// Makes and sorts the keys of every block, sharing the work out over Share's threads; the list
// is then walked in order with a cursor.
void SortEntries(DeclList& list, const WorkShare& share = WorkShare{});

// Runs through the sorted blocks at once, always taking the least of their next keys.
struct OrderCursor {
  uint32_t Heap[MaxBlocks];  // blocks with keys left, as a binary heap on their next key
  uint32_t At[MaxBlocks];    // the next key of each block
  uint32_t Count = 0;
};
void StartOrder(OrderCursor& cursor, const DeclList& list);
// The slot of the next entry in the report's order, or false past the last.
bool NextInOrder(OrderCursor& cursor, const DeclList& list, uint32_t& slot);

// Where, in each sorted block, the next Count entries of the list's order end, counted from
// the places From (one for each block, From[b] keys of block b taken already): Cut[b] such
// that the keys from From[b] up to Cut[b] of every block are those Count entries. The report's
// order is cut so into pieces that threads write each on its own.
void SplitOrder(const DeclList& list, const uint32_t* from, uint64_t count, uint32_t* cut);
