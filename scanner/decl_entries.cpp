#include "scanner/decl_entries.h"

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
  WriteText(run.Rt, run.Rt.StandardOutput,
            "Out of memory, Unable to continue process (Too many functions)");
  EndLine(run.Rt, run.Rt.StandardOutput);
  CheckResult(run.Rt);
}

void FinishRun(RunState& run);

EntryBlock& MakeEntry(RunState& run) {
  void* memory = HeapRequest(run.Heap, sizeof(EntryBlock));
  if (memory == nullptr) {
    FinishRun(run);
    StopProgram(run.Rt, StatusRefused);
  }
  EntryBlock& block = *static_cast<EntryBlock*>(memory);
  DeclEntry& entry = block.Entry;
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
  return block;
}
