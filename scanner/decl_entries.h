// The run's side of the declaration list: the capacity line, the out-of-memory stop, and the
// making of one entry for each declaration found.
#pragma once

#include "scanner/run_state.h"

// Measures the memory budget, sets the readers' share aside when the budget allows threads,
// and prints the capacity line: how many entries the rest holds.
void ReportCapacity(RunState& run);

// The allocation-failure hook: prints the out-of-memory line; the request yields nothing.
void OnHeapExhausted(void* run, size_t size);

// Keeps the identity of the source just opened, among the files the run read; when memory has
// run out the run is finished and stopped here.
void KeepSourceIdentity(RunState& run);

// A new entry for a declaration of the source being read, at Line; its slot. When memory has
// run out the run is finished and stopped here.
uint32_t MakeEntry(RunState& run, const BoundedString<20>& name, char kind, uint64_t line);

// Puts the entry in Slot into the list, to be ordered when the report is written.
inline void InsertEntry(DeclList& list, uint32_t slot) { AddEntry(list, slot); }
