// The entry heap: memory for the declaration entries, which live until the process ends. Its
// budget is the memory the host really gives the process, measured once; a request that the
// budget or the host cannot meet goes to the exhaustion hook and yields nothing, so that running
// out of memory is an orderly stop and never an abort or a kill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/host.h"

// Kept back from the budget for the rest of the program (its stack, the console).
inline constexpr uint64_t HeapReserve = uint64_t{1} << 20;

// Called with the size of a request that cannot be met; the request then yields nothing.
using HeapExhaustedHook = void (*)(void* context, size_t size);

struct EntryHeap {
  Host* Platform = nullptr;
  uint64_t Budget = 0;  // bytes the heap may still take from the host
  HeapExhaustedHook OnExhausted = nullptr;
  void* HookContext = nullptr;
};

// The smallest of the host's figures, less the reserve.
uint64_t BudgetOf(const MemoryFigures& figures);

void InstallHeapHook(EntryHeap& heap, HeapExhaustedHook hook, void* context);
// Measures the budget; returns it in bytes.
uint64_t MeasureHeap(EntryHeap& heap, Host& host);
// One block for up to Want units of Unit bytes each: as many as the budget and the host allow,
// at least one, their number in Units. Only what is handed out is charged, so that the last
// block of a run takes the budget to its last unit. Nothing (Units 0) after the hook has been
// told, when not even one unit can be had.
void* HeapTakeUnits(EntryHeap& heap, size_t unit, size_t want, size_t& units);
// The untouched pages from Start on will be reached all over: large pages, where there are.
inline void HeapPreferLargePages(EntryHeap& heap, void* start, size_t size) {
  if (heap.Platform != nullptr) heap.Platform->PreferLargePages(start, size);
}
