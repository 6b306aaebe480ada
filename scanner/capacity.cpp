#include "scanner/capacity.h"

#include "scanner/console.h"
#include "scanner/run_driver.h"

void ReportCapacity(RunState& run) {
  MeasureHeap(run.Heap, *run.Rt.Platform);
  // Before the figure is made, so that the figure is a promise with threads or without.
  SetReadersAside(run);
  TextFile& out = run.Rt.StandardOutput;
  WriteNumber(run.Rt, out, static_cast<int64_t>(CapacityFigure(run.Heap.Budget)), 6);
  WriteText(run.Rt, out, ConsoleText::Capacity);
  EndLine(run.Rt, out);
  CheckResult(run.Rt, CheckSite::CapacityLine);
}

void OnHeapExhausted(void* context, size_t) {
  PrintOutOfMemory(*static_cast<RunState*>(context));
}

void StopOutOfMemory(RunState& run) {
  FinishRun(run);
  StopProgram(run.Rt, StatusRefused);
}
