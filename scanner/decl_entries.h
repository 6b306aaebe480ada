// The run's side of the declaration list: the capacity line, the out-of-memory stop, and the
// making of one entry for each declaration found.
#pragma once

#include "scanner/run_state.h"

// Prints the capacity line: how many entries the measured memory budget holds.
void ReportCapacity(RunState& run);

// The allocation-failure hook: prints the out-of-memory line; the request yields nothing.
void OnHeapExhausted(void* run, size_t size);

// A new entry for the declaration of the current line; when memory has run out the run is
// finished and stopped here.
DeclEntry& MakeEntry(RunState& run);
