#include "scanner/decl_entries.h"

#include <algorithm>
#include <cstring>

#include "scanner/capacity.h"
#include "scanner/outputs.h"

namespace {

// A slot of the list, or the out-of-memory stop.
unsigned char* TakeSlot(RunState& run, uint32_t& slot) {
  unsigned char* memory = AddSlot(run.List, run.Heap, slot);
  if (memory == nullptr) StopOutOfMemory(run);
  return memory;
}

// The record of the current source's name as its file column shows it (the tags file's name
// for it, in a run that writes one), whole, in a slot of its own.
void KeepSourceRecord(RunState& run) {
  unsigned char* memory = TakeSlot(run, run.SourceSlot);
  const std::string_view display = ListNameOfSource(run);
  const char* far = nullptr;
  if (display.size() > SourceRecord::InlineChars) {
    far = AddName(run.List, run.Heap, display);
    if (far == nullptr) StopOutOfMemory(run);
  }
  const SourceRecord record = MakeSourceRecord(display, far);
  std::memcpy(memory, &record, sizeof record);
  const size_t width = NameWidth(display, run.List.Utf8Widths);
  if (width > run.List.WidestFileName) run.List.WidestFileName = width;
  run.List.LongestFileName = std::max(run.List.LongestFileName, display.size());
}

}  // namespace

void KeepSourceIdentity(RunState& run) {
  if (run.SourceIdentified && !NoteSourceRead(run.Inputs, run.List, run.Heap, run.SourceIdentity))
    StopOutOfMemory(run);
}

void KeepDeclaration(RunState& run, const Declaration& decl) {
  if (run.DropDeclarations) return;
  // An output by source takes the tag into its section now; only an output by name needs the
  // list.
  if (run.Outputs.Heads) AddToSections(run, decl);
  if (run.Outputs.ByName == nullptr) {
    ++run.FoundCount;
    return;
  }
  // The source's display name is kept once, at its first declaration.
  if (run.SourceSlot == NoSourceSlot) KeepSourceRecord(run);
  Declaration kept = decl;
  if (IsFar(decl)) {
    const char* copy =
        AddName(run.List, run.Heap, std::string_view(FarTextOf(decl), FarTextSize(decl)));
    if (copy == nullptr) StopOutOfMemory(run);
    KeepFarText(kept, copy);
    run.List.LongestText = std::max(run.List.LongestText, FarTextSize(decl));
  }
  uint32_t slot = 0;
  unsigned char* memory = TakeSlot(run, slot);
  ++run.FoundCount;
  SetSource(kept, run.SourceSlot);
  std::memcpy(memory, &kept, sizeof kept);  // a slot is bytes: no alignment
  AddEntry(run.List, slot);
}

void KeepDeclarations(RunState& run, const Declaration* records, uint32_t count, uint64_t base,
                      uint64_t totalBefore) {
  if (count == 0 || run.DropDeclarations) return;
  // The counts as they stood at the first line, where the source's record may stop the run.
  run.FileLines = base + LineOf(records[0]);
  run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
  if (run.SourceSlot == NoSourceSlot && run.Outputs.ByName != nullptr) KeepSourceRecord(run);
  // The records in a row, and the long names and scopes of those that have one kept beside
  // them, when the last block has room for all: nothing can run out on the way.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (IsFar(records[i])) kept += KeptSlots(FarTextSize(records[i]));
  uint32_t first = 0;
  unsigned char* slots = run.Outputs.Heads || run.Outputs.ByName == nullptr
                             ? nullptr
                             : AddSlotsInRow(run.List, count, first, kept);
  if (slots == nullptr) {
    // A block or memory that may run out on the way: one at a time, each with the counts as
    // they stood at its line, for the stop that may come.
    for (uint32_t i = 0; i < count; ++i) {
      Declaration decl = records[i];
      run.FileLines = base + LineOf(decl);
      run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
      SetLine(decl, run.FileLines);
      KeepDeclaration(run, decl);
    }
    return;
  }
  std::memcpy(slots, records, size_t{count} * sizeof(Declaration));  // bytes only: no alignment
  for (uint32_t i = 0; i < count; ++i) {
    Declaration& decl = reinterpret_cast<Declaration*>(slots)[i];
    SetLine(decl, base + LineOf(decl));
    SetSource(decl, run.SourceSlot);
    if (!IsFar(decl)) continue;
    // Taken from the room left above: the same place, in the same order, as one at a time.
    const char* copy =
        AddName(run.List, run.Heap, std::string_view(FarTextOf(decl), FarTextSize(decl)));
    KeepFarText(decl, copy);
    run.List.LongestText = std::max(run.List.LongestText, FarTextSize(decl));
  }
  AddEntries(run.List, first, count);
  run.FoundCount += count;
  run.FileLines = base + LineOf(records[count - 1]);
  run.TotalLines = totalBefore + (run.FileLines - run.CountFrom);
}
