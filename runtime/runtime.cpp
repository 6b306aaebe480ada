// The runtime of one run: its start on a host, the pending failure number, and the look for a
// keyboard break.
#include "runtime/runtime.h"

void StartRuntime(Runtime& rt, Host& host) {
  rt.Platform = &host;
  host.InstallHandlers();
  OpenForReading(rt, rt.StandardInput, "");
  CreateForWriting(rt, rt.StandardOutput, "");
}

uint16_t TakeResult(Runtime& rt) {
  uint16_t result = rt.PendingResult;
  rt.PendingResult = 0;
  return result;
}

void NoticeBreak(Runtime& rt) {
  if (rt.NoticesBreak && !rt.Stopping && rt.Platform->BreakRequested())
    StopProgram(rt, rt.Platform->BreakStatus());
}
