// What the run tells of its memory: the capacity line at its start, and the orderly stop when
// memory for a further entry cannot be had.
#pragma once

#include <cstddef>

#include "scanner/run_state.h"

// Measures the memory budget, sets the readers' share aside when the budget allows threads,
// and prints the capacity line: how many entries the rest holds.
void ReportCapacity(RunState& run);

// The allocation-failure hook: prints the out-of-memory line; the request yields nothing.
void OnHeapExhausted(void* run, size_t size);

// After the out-of-memory line: the totals of what was read and kept until then, and the stop.
[[noreturn]] void StopOutOfMemory(RunState& run);
