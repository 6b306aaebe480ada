// The merge of the sorted blocks into the report's order, and the cut of that order into
// pieces that threads write side by side.
#include <algorithm>

#include "scanner/decl_order.h"
#include "textutil/case_fold.h"

namespace {

const SortKey& NextKey(const OrderCursor& cursor, const DeclList& list, uint32_t block) {
  return list.Blocks[block].Keys[cursor.At[block]];
}

bool BlockBefore(const OrderCursor& cursor, const DeclList& list, uint32_t a, uint32_t b) {
  return EntryBefore(list, NextKey(cursor, list, a), NextKey(cursor, list, b));
}

void SiftDown(OrderCursor& cursor, const DeclList& list, uint32_t at) {
  for (;;) {
    uint32_t least = at;
    for (uint32_t child = 2 * at + 1; child <= 2 * at + 2 && child < cursor.Count; ++child)
      if (BlockBefore(cursor, list, cursor.Heap[child], cursor.Heap[least])) least = child;
    if (least == at) return;
    std::swap(cursor.Heap[at], cursor.Heap[least]);
    at = least;
  }
}

}  // namespace

bool EntryBefore(const DeclList& list, const SortKey& a, const SortKey& b) {
  for (int i = 0; i < 4; ++i)
    if (a.Prefix.Part[i] != b.Prefix.Part[i]) return a.Prefix.Part[i] < b.Prefix.Part[i];
  if (a.Slot == b.Slot) return false;
  // Equal prefixes of names of at most fifteen characters are equal names.
  if ((a.Prefix.Part[3] & 0xFF) <= KeyChars) return a.Slot < b.Slot;
  // Both names are longer, and their first fifteen folded characters are equal: the rest of
  // them decides, then the length, then the order found.
  const std::string_view x = NameOf(DeclarationAt(list, a.Slot));
  const std::string_view y = NameOf(DeclarationAt(list, b.Slot));
  const FoldTable& fold = *list.Fold;
  const size_t common = x.size() < y.size() ? x.size() : y.size();
  for (size_t i = KeyChars; i < common; ++i) {
    const unsigned char cx = fold[static_cast<unsigned char>(x[i])];
    const unsigned char cy = fold[static_cast<unsigned char>(y[i])];
    if (cx != cy) return cx < cy;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return a.Slot < b.Slot;
}

void SplitOrder(const DeclList& list, const uint32_t* from, uint64_t count, uint32_t* cut) {
  const uint32_t blocks = list.BlockCount;
  if (blocks == 1) {
    cut[0] = static_cast<uint32_t>(from[0] + count);
    return;
  }
  // The cut lies between Low and High in every block. A key of the largest range left is
  // placed among all blocks: when fewer than Count keys go before it, the cut lies past it in
  // its own block and past the keys before it in the others; when more, before them all.
  uint32_t low[MaxBlocks], high[MaxBlocks], below[MaxBlocks];
  for (uint32_t b = 0; b < blocks; ++b) {
    low[b] = from[b];
    const uint64_t end = uint64_t{from[b]} + count;
    high[b] = static_cast<uint32_t>(end < list.Blocks[b].KeyCount ? end : list.Blocks[b].KeyCount);
  }
  for (;;) {
    uint32_t widest = 0;
    for (uint32_t b = 1; b < blocks; ++b)
      if (high[b] - low[b] > high[widest] - low[widest]) widest = b;
    if (high[widest] == low[widest]) break;
    const uint32_t middle = low[widest] + (high[widest] - low[widest]) / 2;
    const SortKey& key = list.Blocks[widest].Keys[middle];
    uint64_t before = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      const SortKey* keys = list.Blocks[b].Keys;
      below[b] = b == widest ? middle
                             : static_cast<uint32_t>(
                                   std::lower_bound(keys + low[b], keys + high[b], key,
                                                    [&list](const SortKey& x, const SortKey& y) {
                                                      return EntryBefore(list, x, y);
                                                    }) -
                                   keys);
      before += below[b] - from[b];
    }
    if (before == count) {
      for (uint32_t b = 0; b < blocks; ++b) low[b] = high[b] = below[b];
      break;
    }
    for (uint32_t b = 0; b < blocks; ++b) {
      if (before < count)
        low[b] = b == widest ? middle + 1 : below[b];
      else
        high[b] = below[b];
    }
  }
  for (uint32_t b = 0; b < blocks; ++b) cut[b] = low[b];
}

void StartOrder(OrderCursor& cursor, const DeclList& list) {
  cursor.Count = 0;
  for (uint32_t b = 0; b < list.BlockCount; ++b) {
    cursor.At[b] = 0;
    if (list.Blocks[b].KeyCount > 0) cursor.Heap[cursor.Count++] = b;
  }
  for (uint32_t at = cursor.Count / 2; at-- > 0;) SiftDown(cursor, list, at);
}

bool NextInOrder(OrderCursor& cursor, const DeclList& list, uint32_t& slot) {
  if (cursor.Count == 0) return false;
  const uint32_t block = cursor.Heap[0];
  const DeclBlock& keys = list.Blocks[block];
  slot = keys.Keys[cursor.At[block]].Slot;
  // Entries are reached in name order, all over the block: the one this block yields some
  // steps from now is fetched while the steps before it are written.
  constexpr uint32_t Ahead = 24;
  if (cursor.At[block] + Ahead < keys.KeyCount)
    __builtin_prefetch(SlotAt(list, keys.Keys[cursor.At[block] + Ahead].Slot));
  if (++cursor.At[block] == list.Blocks[block].KeyCount) cursor.Heap[0] = cursor.Heap[--cursor.Count];
  SiftDown(cursor, list, 0);
  return true;
}
