// The declaration list: every declaration of the run, kept in the order found, and put once,
// when the report is written, in the report's order: by name with letter case ignored, equal
// names in the order found. Entries sit in blocks of the entry heap, each block with room for a
// short sort key per entry; the keys are made and sorted block by block once all is read, and
// the blocks are merged as the report is written, so that nothing is moved or linked while the
// sources are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/entry_heap.h"
#include "scanner/work_share.h"
#include "textutil/bounded_string.h"

// One declaration, as it is written in the report. Every field is bytes, so that an entry
// needs no alignment and takes 34 bytes.
struct DeclEntry {
  char Kind;                // 'F' or 'P'; never zero, which marks a source's record
  BoundedString<20> Name;   // as written
  unsigned char Line[8];    // the line number, 64-bit, little-endian
  unsigned char Source[4];  // the slot of its source's record
};

// The display name of a source, whole, as the report's file column shows it. A source with
// declarations keeps one in a slot of its own, at its first declaration: a name of up to 31
// characters in the slot itself, a longer one in slots given up for it (AddName), whose
// address the slot holds. Every field is bytes, as in an entry.
struct SourceRecord {
  static constexpr size_t InlineChars = 31;
  char Mark = 0;                  // where an entry has its kind
  unsigned char Length[2] = {};   // the name's length, little-endian
  char Chars[InlineChars] = {};   // the name, or the address of a longer one
};

// A source's record for its display name, whose characters are at Far when it is longer than
// the slot holds (Far stays in use for the rest of the run).
inline SourceRecord MakeSourceRecord(std::string_view name, const char* far) {
  SourceRecord record;
  record.Length[0] = static_cast<unsigned char>(name.size() & 0xFF);
  record.Length[1] = static_cast<unsigned char>(name.size() >> 8);
  if (name.size() <= SourceRecord::InlineChars)
    std::memcpy(record.Chars, name.data(), name.size());
  else
    std::memcpy(record.Chars, &far, sizeof far);
  return record;
}

inline std::string_view FileNameOf(const SourceRecord& record) {
  const size_t length = record.Length[0] | size_t{record.Length[1]} << 8;
  if (length <= SourceRecord::InlineChars) return std::string_view(record.Chars, length);
  const char* far;
  std::memcpy(&far, record.Chars, sizeof far);
  return std::string_view(far, length);
}

// The order-giving part of an entry's sort key, as numbers that order as the names do: its
// first fifteen folded characters (zero after the end), the first in the highest byte, then
// its length, or 16 for a longer name. Two names with equal prefixes are equal names, unless
// both are longer than fifteen characters: only those need the names themselves.
struct KeyPrefix {
  uint32_t Part[4];
};
// An entry's place in the order: its prefix, then its slot, which is also the order found.
struct SortKey {
  KeyPrefix Prefix;
  uint32_t Slot;
};

// A block of slots: an entry or a source record each, and the sort keys of its entries.
struct DeclBlock {
  SortKey* Keys = nullptr;
  unsigned char* Slots = nullptr;
  uint32_t Capacity = 0;
  uint32_t SlotCount = 0;
  uint32_t KeyCount = 0;
};

inline constexpr size_t SlotSize = sizeof(DeclEntry);
static_assert(SlotSize == 34 && sizeof(SourceRecord) == SlotSize);
static_assert(sizeof(const char*) <= SourceRecord::InlineChars);
static_assert(sizeof(SortKey) == 20);
// What one entry takes of the heap: its slot and its key. The sort works in place and the
// merge of the blocks needs nothing per entry, so this is all.
inline constexpr size_t EntryCost = SlotSize + sizeof(SortKey);
// A full block is 54 MiB, a whole number of huge pages: the report reaches its entries in name
// order, all over the block, and small pages would make nearly every step a TLB miss. Only
// what is written is ever touched, so a small run costs little of it.
inline constexpr uint32_t BlockShift = 20;
inline constexpr uint32_t MaxBlocks = uint32_t{1} << (32 - BlockShift);  // 32-bit slot numbers
static_assert((size_t{1} << BlockShift) * EntryCost % (size_t{2} << 20) == 0);

struct DeclList {
  // A slot's number is its block and its place there; tests choose smaller blocks, so that
  // few entries fill many.
  uint32_t Shift = BlockShift;
  DeclBlock Blocks[MaxBlocks];
  uint32_t BlockCount = 0;
  // A block smaller than the others has been taken (the budget or the host had no more): it
  // is the last, since a slot's number must tell its block.
  bool LastBlockTaken = false;
  uint64_t EntryCount = 0;
  // The longest display name among the sources' records: the widest file column.
  size_t WidestFileName = 0;
};

// The memory one entry is accounted at in the capacity estimate.
inline constexpr size_t EntrySize = 57;
static_assert(EntryCost <= EntrySize, "the capacity line must not promise more than fits");

// A free slot and its number, taking a block of the heap when the last is full; nullptr after
// the heap's hook has been told that memory has run out.
unsigned char* AddSlot(DeclList& list, EntryHeap& heap, uint32_t& slot);
// Room for Size bytes, at the given alignment, kept beside the entries for the rest of the run:
// at the top of the last block, which gives up as many slots as they fill (a block may take the
// whole budget, so nothing kept has another place to go); nullptr after the hook has been told
// that memory has run out.
void* AddKept(DeclList& list, EntryHeap& heap, size_t size, size_t alignment = 1);
// A copy of Name's characters kept so; nullptr after the hook has been told.
const char* AddName(DeclList& list, EntryHeap& heap, std::string_view name);
// The prefix of a name's sort key.
KeyPrefix PrefixOf(const BoundedString<20>& name);

// Records that the entry in Slot (filled) is in the list. Its key is made when the list is
// sorted, from the slot: the sources are read on one thread, the keys made on all.
void AddEntry(DeclList& list, uint32_t slot);

inline const unsigned char* SlotAt(const DeclList& list, uint32_t slot) {
  return list.Blocks[slot >> list.Shift].Slots +
         size_t{slot & ((uint32_t{1} << list.Shift) - 1)} * SlotSize;
}
inline uint64_t LineOf(const DeclEntry& entry) {
  uint64_t line;
  std::memcpy(&line, entry.Line, sizeof line);
  return line;
}
inline uint32_t SourceOf(const DeclEntry& entry) {
  uint32_t source;
  std::memcpy(&source, entry.Source, sizeof source);
  return source;
}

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

// Whether entry A goes before entry B: by folded name, then in the order found.
bool EntryBefore(const DeclList& list, const SortKey& a, const SortKey& b);

// Where, in each sorted block, the next Count entries of the list's order end, counted from
// the places From (one for each block, From[b] keys of block b taken already): Cut[b] such
// that the keys from From[b] up to Cut[b] of every block are those Count entries. The report's
// order is cut so into pieces that threads write each on its own.
void SplitOrder(const DeclList& list, const uint32_t* from, uint64_t count, uint32_t* cut);

// The capacity figure for a number of free bytes: bytes / 57 rounded to the nearest.
uint64_t CapacityFigure(uint64_t freeBytes);
