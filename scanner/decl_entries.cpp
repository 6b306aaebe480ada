#include "scanner/decl_entries.h"

#include <cstring>

#include "scanner/console_lines.h"
#include "scanner/run_driver.h"
#include "textutil/text_routines.h"

void ReportCapacity(RunState& run) {
  // The threads' memory is set aside whether they start or not, so that a run stops out of
  // memory at the same declaration with any number of threads, and before the figure is
  // made, so that the figure is a promise either way.
  run.ThreadsMayRun = MeasureHeap(run.Heap, *run.Rt.Platform) >= ReadAheadBudget;
  if (run.ThreadsMayRun) run.Heap.Budget -= ReadAheadReserve;
  TextFile& out = run.Rt.StandardOutput;
  WriteNumber(run.Rt, out, static_cast<int64_t>(CapacityFigure(run.Heap.Budget)), 6);
  WriteText(run.Rt, out, " functions can be processed with current memory supply.");
  EndLine(run.Rt, out);
  CheckResult(run.Rt);
}

void OnHeapExhausted(void* context, size_t) {
  RunState& run = *static_cast<RunState*>(context);
  PrintLine(run, "Out of memory, Unable to continue process (Too many functions)");
}

namespace {

[[noreturn]] void StopOutOfMemory(RunState& run) {
  FinishRun(run);
  StopProgram(run.Rt, StatusRefused);
}

// A slot of the list, or the out-of-memory stop.
unsigned char* TakeSlot(RunState& run, uint32_t& slot) {
  unsigned char* memory = AddSlot(run.List, run.Heap, slot);
  if (memory == nullptr) StopOutOfMemory(run);
  return memory;
}

}  // namespace

void KeepSourceIdentity(RunState& run) {
  if (run.SourceIdentified && !LogSource(run.Inputs, run.List, run.Heap, run.SourceIdentity))
    StopOutOfMemory(run);
}

uint32_t MakeEntry(RunState& run, const BoundedString<20>& name, char kind, uint64_t line) {
  // The source's display name is kept once, whole, at its first declaration.
  if (run.SourceSlot == NoSourceSlot) {
    unsigned char* memory = TakeSlot(run, run.SourceSlot);
    const std::string_view display = run.DisplayName;
    const char* far = nullptr;
    if (display.size() > SourceRecord::InlineChars) {
      far = AddName(run.List, run.Heap, display);
      if (far == nullptr) StopOutOfMemory(run);
    }
    const SourceRecord record = MakeSourceRecord(display, far);
    std::memcpy(memory, &record, sizeof record);
    if (display.size() > run.List.WidestFileName) run.List.WidestFileName = display.size();
  }
  uint32_t slot = 0;
  auto& entry = *reinterpret_cast<DeclEntry*>(TakeSlot(run, slot));  // bytes only: no alignment
  ++run.FoundCount;
  entry.Name = name;
  entry.Kind = kind;
  std::memcpy(entry.Line, &line, sizeof entry.Line);
  std::memcpy(entry.Source, &run.SourceSlot, sizeof entry.Source);
  return slot;
}
