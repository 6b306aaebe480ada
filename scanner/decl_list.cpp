// The storage of the declaration list: blocks of slots taken from the entry heap, and room
// kept beside the slots for what the run keeps for good.
#include "scanner/decl_list.h"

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
  // On large pages before anything of it is touched: the merge and the report reach the slots
  // in name order, all over the blocks, and with small pages a list of several blocks spends
  // its merge in TLB misses. Only the pages written are ever cleared.
  HeapPreferLargePages(heap, block->Keys, units * sizeof(SortKey));
  HeapPreferLargePages(heap, block->Slots, units * SlotSize);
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
  const uint32_t need = KeptSlots(size, alignment);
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
unsigned char* AddSlotsInRow(DeclList& list, uint32_t count, uint32_t& first, uint32_t kept) {
  if (list.BlockCount == 0) return nullptr;
  DeclBlock& block = list.Blocks[list.BlockCount - 1];
  if (block.Capacity - block.SlotCount < uint64_t{count} + kept) return nullptr;
  first = ((list.BlockCount - 1) << list.Shift) | block.SlotCount;
  unsigned char* slots = block.Slots + size_t{block.SlotCount} * SlotSize;
  block.SlotCount += count;
  return slots;
}

void AddEntries(DeclList& list, uint32_t first, uint32_t count) {
  list.Blocks[first >> list.Shift].KeyCount += count;
  list.EntryCount += count;
}

void AddEntry(DeclList& list, uint32_t slot) {
  ++list.Blocks[slot >> list.Shift].KeyCount;
  ++list.EntryCount;
}
