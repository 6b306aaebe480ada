#include "scanner/decl_entries.h"

#include "scanner/console_lines.h"
#include "scanner/run_driver.h"
#include "textutil/text_routines.h"

void ReportCapacity(RunState& run) {
  uint64_t budget = MeasureHeap(run.Heap, *run.Rt.Platform);
  TextFile& out = run.Rt.StandardOutput;
  WriteNumber(run.Rt, out, static_cast<int64_t>(CapacityFigure(budget)), 6);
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

}  // namespace

DeclEntry& MakeEntry(RunState& run) {
  void* memory = HeapRequest(run.Heap, sizeof(DeclEntry));
  if (memory == nullptr) StopOutOfMemory(run);
  // The index nodes its insertion may need are set aside now, so that running out of memory
  // stops the run here and never halfway through an insertion.
  for (int wanted = SpareNodesWanted(run.List); wanted > 0; --wanted) {
    void* node = HeapRequest(run.Heap, sizeof(IndexNode));
    if (node == nullptr) StopOutOfMemory(run);
    AddSpareNode(run.List, node);
  }
  DeclEntry& entry = *static_cast<DeclEntry*>(memory);
  ++run.FoundCount;
  // The whole number: a line past 99999 widens its report line instead of losing digits.
  char digits[10];
  int n = 0;
  uint32_t line = run.FileLines;
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + line % 10);
    line /= 10;
  } while (line != 0);
  entry.LineText = PadLeft(std::string_view(digits + sizeof digits - n, static_cast<size_t>(n)), 5);
  entry.Kind = KindLetter(run.Parsed);
  entry.Name = run.Parsed.DeclName;
  entry.FileName = run.DisplayName;
  entry.Next = nullptr;
  return entry;
}
