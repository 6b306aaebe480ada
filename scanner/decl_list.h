// The declaration list's storage: every declaration of the run, kept in the order found in
// slots of large blocks taken from the entry heap, beside a record of each source's display
// name, and room for a sort key per entry. Nothing is moved or linked while the sources are
// read; the order of the report is made once, at the end (decl_order.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/entry_heap.h"
#include "scanner/declaration.h"
#include "scanner/sort_key.h"
#include "textutil/case_fold.h"

// The display name of a source, whole, as the report's file column shows it. A source with
// declarations keeps one in a slot of its own, at its first declaration: a name of up to 31
// characters in the slot itself, a longer one in slots given up for it (AddName), whose
// address the slot holds. Every field is bytes, as in a declaration.
struct SourceRecord {
  static constexpr size_t InlineChars = 31;
  char Mark = 0;                  // where a declaration has its kind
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

inline bool IsAscii(std::string_view name) {
  unsigned char any = 0;
  for (unsigned char c : name) any |= c;
  return any < 0x80;
}

// How wide a name shows: its bytes, or, where names may be UTF-8 and this one is, its
// characters.
inline size_t NameWidth(std::string_view name, bool utf8) {
  if (!utf8) return name.size();
  size_t width = 0;
  for (size_t i = 0; i < name.size(); ++width) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t size = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                        : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (size == 0 || i + size > name.size()) return name.size();  // no UTF-8: a byte a character
    for (size_t k = 1; k < size; ++k)
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return name.size();
    i += size;
  }
  return width;
}

// A block of slots: a declaration or a source record each, and the sort keys of its
// declarations.
struct DeclBlock {
  SortKey* Keys = nullptr;
  unsigned char* Slots = nullptr;
  uint32_t Capacity = 0;
  uint32_t SlotCount = 0;
  uint32_t KeyCount = 0;
};

inline constexpr size_t SlotSize = sizeof(Declaration);
static_assert(SlotSize == 34 && sizeof(SourceRecord) == SlotSize);
static_assert(sizeof(const char*) <= SourceRecord::InlineChars);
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
  // The widest name among the sources' records (NameWidth): the file column's width; a name's
  // width is its characters where names may be UTF-8 (not on Windows), else its bytes.
  size_t WidestFileName = 0;
  bool Utf8Widths = true;
  // The room a line of an output may need: the longest name among the sources' records, in
  // bytes (a character of UTF-8 takes more than one), and the longest name and class of an
  // entry.
  size_t LongestFileName = 0;
  size_t LongestText = DeclName::Capacity;
  // How names are folded for the order: the report's code page 437, or the tags file's ASCII.
  const FoldTable* Fold = &FoldedCodes;
};

// The memory one entry is accounted at in the capacity estimate.
inline constexpr size_t EntrySize = 57;
static_assert(EntryCost <= EntrySize, "the capacity line must not promise more than fits");

// The capacity figure for a number of free bytes: bytes / 57 rounded to the nearest (a
// remainder of 29 to 56 rounds up; an exact half cannot occur, 57 being odd).
inline uint64_t CapacityFigure(uint64_t freeBytes) {
  return freeBytes / EntrySize + (freeBytes % EntrySize >= 29 ? 1 : 0);
}

// A free slot and its number, taking a block of the heap when the last is full; nullptr after
// the heap's hook has been told that memory has run out.
unsigned char* AddSlot(DeclList& list, EntryHeap& heap, uint32_t& slot);
// The slots that Size bytes kept beside the entries give up (AddKept, at the given alignment).
inline uint32_t KeptSlots(size_t size, size_t alignment = 1) {
  return static_cast<uint32_t>((size + alignment - 1 + SlotSize - 1) / SlotSize);
}
// Count free slots in a row of the last block, and the number of the first, when the block has
// them and Kept slots more for what is kept beside them, which AddKept then finds in the same
// block; nullptr when not (AddSlot, one at a time, then does what else must be done).
unsigned char* AddSlotsInRow(DeclList& list, uint32_t count, uint32_t& first, uint32_t kept = 0);
// Records that Count declarations in a row from slot First (filled) are in the list.
void AddEntries(DeclList& list, uint32_t first, uint32_t count);
// Room for Size bytes, at the given alignment, kept beside the entries for the rest of the run:
// at the top of the last block, which gives up as many slots as they fill (a block may take the
// whole budget, so nothing kept has another place to go); nullptr after the hook has been told
// that memory has run out.
void* AddKept(DeclList& list, EntryHeap& heap, size_t size, size_t alignment = 1);
// A copy of Name's characters kept so; nullptr after the hook has been told.
const char* AddName(DeclList& list, EntryHeap& heap, std::string_view name);

// Records that the declaration in Slot (filled) is in the list. Its key is made when the list
// is sorted, from the slot: the sources are read on one thread, the keys made on all.
void AddEntry(DeclList& list, uint32_t slot);

inline const unsigned char* SlotAt(const DeclList& list, uint32_t slot) {
  return list.Blocks[slot >> list.Shift].Slots +
         size_t{slot & ((uint32_t{1} << list.Shift) - 1)} * SlotSize;
}
// The declaration in Slot, and the record of its source; both are bytes only, with no
// alignment to keep.
inline const Declaration& DeclarationAt(const DeclList& list, uint32_t slot) {
  return *reinterpret_cast<const Declaration*>(SlotAt(list, slot));
}
inline const SourceRecord& SourceRecordOf(const DeclList& list, const Declaration& decl) {
  return *reinterpret_cast<const SourceRecord*>(SlotAt(list, SourceOf(decl)));
}
// Whether a slot holds a declaration, not a source's record.
inline bool IsDeclarationSlot(const unsigned char* slot) { return slot[0] != 0; }
