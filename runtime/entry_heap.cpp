#include "runtime/entry_heap.h"

namespace {

constexpr size_t Alignment = alignof(void*);

void* Exhausted(EntryHeap& heap, size_t size) {
  if (heap.OnExhausted != nullptr) heap.OnExhausted(heap.HookContext, size);
  return nullptr;
}

}  // namespace

uint64_t BudgetOf(const MemoryFigures& figures) {
  uint64_t smallest = figures.AvailablePhysical;
  if (figures.GroupHeadroom < smallest) smallest = figures.GroupHeadroom;
  if (figures.LimitHeadroom < smallest) smallest = figures.LimitHeadroom;
  if (smallest == UINT64_MAX) smallest = 0;  // the host told nothing: take nothing for granted
  return smallest > HeapReserve ? smallest - HeapReserve : 0;
}

void InstallHeapHook(EntryHeap& heap, HeapExhaustedHook hook, void* context) {
  heap.OnExhausted = hook;
  heap.HookContext = context;
}

uint64_t MeasureHeap(EntryHeap& heap, Host& host) {
  heap.Platform = &host;
  heap.Budget = BudgetOf(host.QueryMemory());
  return heap.Budget;
}

void* HeapRequest(EntryHeap& heap, size_t size) {
  size = (size + Alignment - 1) & ~(Alignment - 1);
  if (heap.ChunkLeft < size) {
    if (heap.Platform == nullptr || heap.Budget < size) return Exhausted(heap, size);
    size_t chunk = heap.Budget < HeapChunkSize ? static_cast<size_t>(heap.Budget) : HeapChunkSize;
    chunk &= ~(Alignment - 1);
    void* block = heap.Platform->AllocateBlock(chunk);
    if (block == nullptr && chunk > size) block = heap.Platform->AllocateBlock(chunk = size);
    if (block == nullptr) return Exhausted(heap, size);
    // The tail of the previous chunk is too small for an entry and is left unused.
    heap.Budget -= chunk;
    heap.Chunk = static_cast<unsigned char*>(block);
    heap.ChunkLeft = chunk;
  }
  void* result = heap.Chunk;
  heap.Chunk += size;
  heap.ChunkLeft -= size;
  return result;
}
