#include "scanner/decl_list.h"

#include <algorithm>

#include "textutil/case_fold.h"

namespace {

const DeclEntry& EntryAt(const DeclList& list, uint32_t slot) {
  return *reinterpret_cast<const DeclEntry*>(SlotAt(list, slot));
}

inline constexpr int KeyChars = 15;  // folded characters held in a sort key
inline constexpr int KeyBytes = 16;  // and the length code after them

// Byte Level of a key's order, from the first folded character (0) to the length code (15).
unsigned KeyByte(const SortKey& key, int level) {
  return key.Prefix.Part[level / 4] >> (24 - 8 * (level % 4)) & 0xFF;
}

void InsertionSort(SortKey* keys, size_t n, const DeclList& list) {
  for (size_t i = 1; i < n; ++i) {
    SortKey key = keys[i];
    size_t j = i;
    for (; j > 0 && EntryBefore(list, key, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

// Deals N keys into the buckets of their character at Level, in place, by cycles of swaps;
// Count receives the size of each bucket. False (and nothing moved) when all have one.
bool Partition(SortKey* keys, size_t n, int level, size_t (&count)[256]) {
  for (size_t& c : count) c = 0;
  for (size_t i = 0; i < n; ++i) ++count[KeyByte(keys[i], level)];
  if (count[KeyByte(keys[0], level)] == n) return false;
  size_t next[256], end[256];
  for (size_t b = 0, at = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (unsigned b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      SortKey key = keys[next[b]];
      for (unsigned d = KeyByte(key, level); d != b; d = KeyByte(key, level))
        std::swap(key, keys[next[d]++]);
      keys[next[b]++] = key;
    }
  }
  return true;
}

// In place, most significant character first: each level deals the keys into the buckets of
// one character, then sorts each bucket on the next character. Small buckets, and keys whose
// prefixes are all equal, are finished by comparison.
void SortKeys(SortKey* keys, size_t n, int level, const DeclList& list) {
  for (;;) {
    if (n < 32) return InsertionSort(keys, n, list);
    if (level == KeyBytes) {
      std::sort(keys, keys + n,
                [&list](const SortKey& a, const SortKey& b) { return EntryBefore(list, a, b); });
      return;
    }
    size_t count[256];
    if (!Partition(keys, n, level, count)) {  // one character for all: on to the next
      ++level;
      continue;
    }
    for (size_t b = 0, at = 0; b < 256; at += count[b], ++b)
      if (count[b] > 1) SortKeys(keys + at, count[b], level + 1, list);
    return;
  }
}

// The buckets of a block's first character, sorted each on its own, largest first, by the
// threads that share the work.
struct BucketSort {
  const DeclList* List;
  SortKey* Keys;
  size_t Start[257];
  uint8_t Order[256];
};

void SortBucket(void* context, uint32_t index) {
  BucketSort& sort = *static_cast<BucketSort*>(context);
  const unsigned b = sort.Order[index];
  const size_t n = sort.Start[b + 1] - sort.Start[b];
  if (n > 1) SortKeys(sort.Keys + sort.Start[b], n, 1, *sort.List);
}

bool IsEntry(const unsigned char* slot) { return slot[0] != 0; }  // not a source's record

const BoundedString<20>& NameIn(const unsigned char* slot) {
  return reinterpret_cast<const DeclEntry*>(slot)->Name;
}

// The first byte of the name's key prefix, without the rest of it.
unsigned FirstKeyByte(const BoundedString<20>& name) {
  return name.Length > 0 ? FoldedCodes[static_cast<unsigned char>(name.Chars[0])] : 0;
}

// The keys of a block's entries, in the order found.
void MakeKeys(const DeclList& list, const DeclBlock& block, uint32_t blockIndex) {
  const uint32_t first = blockIndex << list.Shift;
  size_t k = 0;
  for (uint32_t i = 0; i < block.SlotCount; ++i) {
    const unsigned char* slot = block.Slots + size_t{i} * SlotSize;
    if (IsEntry(slot)) block.Keys[k++] = SortKey{PrefixOf(NameIn(slot)), first | i};
  }
}

// A large block's keys made by all threads at once, straight into the buckets of their first
// character: each thread counts the entries of its part of the slots by that character, then
// makes their keys in their places.
struct SharedDeal {
  static constexpr uint32_t MaxParts = 64;
  const DeclBlock* Block;
  uint32_t FirstSlot;
  uint32_t Parts;
  size_t Count[MaxParts][256];
};

uint32_t PartBegin(const SharedDeal& deal, uint32_t part) {
  return static_cast<uint32_t>(uint64_t{deal.Block->SlotCount} * part / deal.Parts);
}

void CountPart(void* context, uint32_t part) {
  SharedDeal& deal = *static_cast<SharedDeal*>(context);
  size_t* count = deal.Count[part];
  for (size_t c = 0; c < 256; ++c) count[c] = 0;
  for (uint32_t i = PartBegin(deal, part); i < PartBegin(deal, part + 1); ++i) {
    const unsigned char* slot = deal.Block->Slots + size_t{i} * SlotSize;
    if (IsEntry(slot)) ++count[FirstKeyByte(NameIn(slot))];
  }
}

// Count holds each part's first place in each bucket by now.
void DealPart(void* context, uint32_t part) {
  SharedDeal& deal = *static_cast<SharedDeal*>(context);
  size_t* next = deal.Count[part];
  SortKey* keys = deal.Block->Keys;
  for (uint32_t i = PartBegin(deal, part); i < PartBegin(deal, part + 1); ++i) {
    const unsigned char* slot = deal.Block->Slots + size_t{i} * SlotSize;
    if (!IsEntry(slot)) continue;
    const BoundedString<20>& name = NameIn(slot);
    keys[next[FirstKeyByte(name)]++] = SortKey{PrefixOf(name), deal.FirstSlot | i};
  }
}

void SortBlock(DeclList& list, uint32_t blockIndex, const WorkShare& share) {
  DeclBlock& block = list.Blocks[blockIndex];
  const size_t n = block.KeyCount;
  if (share.Threads <= 1 || n < ShareSortFrom) {
    MakeKeys(list, block, blockIndex);
    SortKeys(block.Keys, n, 0, list);
    return;
  }
  SharedDeal deal;  // 128 KiB on the driver's stack, which the other threads' tasks only borrow
  deal.Block = &block;
  deal.FirstSlot = blockIndex << list.Shift;
  deal.Parts = share.Threads < SharedDeal::MaxParts ? share.Threads : SharedDeal::MaxParts;
  ShareOut(share, deal.Parts, CountPart, &deal);
  BucketSort sort;
  sort.List = &list;
  sort.Keys = block.Keys;
  size_t count[256];
  size_t at = 0;
  for (unsigned b = 0; b < 256; ++b) {
    sort.Start[b] = at;
    count[b] = 0;
    for (uint32_t part = 0; part < deal.Parts; ++part) {
      const size_t c = deal.Count[part][b];
      deal.Count[part][b] = at;
      at += c;
      count[b] += c;
    }
  }
  sort.Start[256] = at;
  ShareOut(share, deal.Parts, DealPart, &deal);
  for (unsigned b = 0; b < 256; ++b) sort.Order[b] = static_cast<uint8_t>(b);
  std::sort(sort.Order, sort.Order + 256,
            [&count](uint8_t a, uint8_t b) { return count[a] > count[b]; });
  ShareOut(share, 256, SortBucket, &sort);
}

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

namespace {

// The last block when it has Need free slots, or a new one; nullptr after the heap's hook has
// been told that memory has run out.
DeclBlock* BlockWithRoom(DeclList& list, EntryHeap& heap, uint32_t need) {
  DeclBlock* block = list.BlockCount == 0 ? nullptr : &list.Blocks[list.BlockCount - 1];
  if (block != nullptr && block->Capacity - block->SlotCount >= need) return block;
  if (list.LastBlockTaken || list.BlockCount == MaxBlocks) {
    if (heap.OnExhausted != nullptr) heap.OnExhausted(heap.HookContext, EntryCost);
    return nullptr;
  }
  size_t units = 0;
  const uint32_t slots = uint32_t{1} << list.Shift;
  void* memory = HeapTakeUnits(heap, EntryCost, slots, units);
  if (memory == nullptr) return nullptr;
  block = &list.Blocks[list.BlockCount++];
  // Keys first, at the block's own alignment; the slots need none.
  block->Keys = static_cast<SortKey*>(memory);
  block->Slots = static_cast<unsigned char*>(memory) + units * sizeof(SortKey);
  block->Capacity = static_cast<uint32_t>(units);
  block->SlotCount = 0;
  block->KeyCount = 0;
  if (units < slots) list.LastBlockTaken = true;
  if (block->Capacity < need) {
    if (heap.OnExhausted != nullptr) heap.OnExhausted(heap.HookContext, EntryCost);
    return nullptr;
  }
  return block;
}

}  // namespace

unsigned char* AddSlot(DeclList& list, EntryHeap& heap, uint32_t& slot) {
  DeclBlock* block = BlockWithRoom(list, heap, 1);
  if (block == nullptr) return nullptr;
  slot = ((list.BlockCount - 1) << list.Shift) | block->SlotCount;
  return block->Slots + size_t{block->SlotCount++} * SlotSize;
}

void* AddKept(DeclList& list, EntryHeap& heap, size_t size, size_t alignment) {
  const size_t room = size + alignment - 1;
  const uint32_t need = static_cast<uint32_t>((room + SlotSize - 1) / SlotSize);
  DeclBlock* block = BlockWithRoom(list, heap, need);
  if (block == nullptr) return nullptr;
  block->Capacity -= need;
  const uintptr_t at = reinterpret_cast<uintptr_t>(block->Slots + size_t{block->Capacity} * SlotSize);
  return reinterpret_cast<void*>((at + alignment - 1) / alignment * alignment);
}

const char* AddName(DeclList& list, EntryHeap& heap, std::string_view name) {
  char* at = static_cast<char*>(AddKept(list, heap, name.size()));
  if (at != nullptr) std::memcpy(at, name.data(), name.size());
  return at;
}

KeyPrefix PrefixOf(const BoundedString<20>& name) {
  // Every name has room for 20 characters: the first fifteen places are read whatever the
  // length, and those past it count as zero.
  unsigned char folded[KeyBytes];
  for (int i = 0; i < KeyChars; ++i)
    folded[i] = i < name.Length ? FoldedCodes[static_cast<unsigned char>(name.Chars[i])] : 0;
  folded[KeyChars] =
      static_cast<unsigned char>(name.Length <= KeyChars ? name.Length : KeyChars + 1);
  KeyPrefix key;
  for (int part = 0; part < 4; ++part) {
    const unsigned char* p = folded + 4 * part;
    key.Part[part] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  return key;
}

void AddEntry(DeclList& list, uint32_t slot) {
  ++list.Blocks[slot >> list.Shift].KeyCount;
  ++list.EntryCount;
}

bool EntryBefore(const DeclList& list, const SortKey& a, const SortKey& b) {
  for (int i = 0; i < 4; ++i)
    if (a.Prefix.Part[i] != b.Prefix.Part[i]) return a.Prefix.Part[i] < b.Prefix.Part[i];
  if (a.Slot == b.Slot) return false;
  // Equal prefixes of names of at most fifteen characters are equal names.
  if ((a.Prefix.Part[3] & 0xFF) <= KeyChars) return a.Slot < b.Slot;
  // Both names are longer, and their first fifteen folded characters are equal: the rest of
  // them decides, then the length, then the order found.
  const BoundedString<20>& x = EntryAt(list, a.Slot).Name;
  const BoundedString<20>& y = EntryAt(list, b.Slot).Name;
  const int common = x.Length < y.Length ? x.Length : y.Length;
  for (int i = KeyChars; i < common; ++i) {
    const unsigned char cx = FoldedCodes[static_cast<unsigned char>(x.Chars[i])];
    const unsigned char cy = FoldedCodes[static_cast<unsigned char>(y.Chars[i])];
    if (cx != cy) return cx < cy;
  }
  if (x.Length != y.Length) return x.Length < y.Length;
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

void SortEntries(DeclList& list, const WorkShare& share) {
  for (uint32_t b = 0; b < list.BlockCount; ++b) SortBlock(list, b, share);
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

uint64_t CapacityFigure(uint64_t freeBytes) {
  // A remainder of 29 to 56 rounds up; an exact half cannot occur, 57 being odd.
  return freeBytes / EntrySize + (freeBytes % EntrySize >= 29 ? 1 : 0);
}
