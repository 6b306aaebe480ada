/*
 * Turns the host's memory figures into a byte budget and hands out blocks against it. MeasureHeap
 * has to come before HeapTakeUnits: a heap without a host sends every request to the hook.
 */
#include "runtime/entry_heap.h"

uint64_t BudgetOf(const MemoryFigures& figures) {
  uint64_t smallest = figures.AvailablePhysical;
  if (figures.GroupHeadroom < smallest) smallest = figures.GroupHeadroom;
  if (figures.LimitHeadroom < smallest) smallest = figures.LimitHeadroom;
  if (smallest == UINT64_MAX) smallest = 0;  // the host told nothing: take nothing for granted
  // Comparing first keeps the unsigned subtraction from wrapping; a figure equal to the reserve
  // gives 0.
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

void* HeapTakeUnits(EntryHeap& heap, size_t unit, size_t want, size_t& units) {
  units = 0;
  if (heap.Platform != nullptr && unit != 0) {
    uint64_t fit = heap.Budget / unit;
    // Rounding down keeps the later charge within the budget: 505 bytes at 50 a unit fit 10,
    // leaving 5.
    size_t count = fit < want ? static_cast<size_t>(fit) : want;
    // A host that cannot give the whole block may still give a smaller one.
    for (; count > 0; count /= 2) {
      void* block = heap.Platform->AllocateBlock(count * unit);
      if (block != nullptr) {
        heap.Budget -= count * unit;
        units = count;
        return block;
      }
    }
  }
  // Also reached when want is 0; the hook gets the size of one unit, not of the whole request.
  if (heap.OnExhausted != nullptr) heap.OnExhausted(heap.HookContext, unit);
  return nullptr;
}
