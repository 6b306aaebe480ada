// The stop sequence that every run ends through, and the failure line with its location.
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"

namespace {

[[noreturn]] void StopSequence(Runtime& rt, int status, const char* failureLine) {
  rt.Stopping = true;
  if (rt.BeforeStop != nullptr) {
    void (*before)(void*) = rt.BeforeStop;
    rt.BeforeStop = nullptr;
    before(rt.BeforeStopContext);
  }
  // An output not yet whole goes, and the file it was to replace stays as it was.
  for (Replacement*& unfinished : rt.DiscardAtStop) {
    if (unfinished == nullptr) continue;
    Replacement* file = unfinished;
    unfinished = nullptr;
    rt.Platform->DiscardReplacement(*file);
  }
  // Only the standard streams are written out; a file still open loses what it buffers.
  if (rt.StandardInput.Mode != FileMode::Closed) CloseFile(rt, rt.StandardInput);
  if (rt.StandardOutput.Mode != FileMode::Closed) CloseFile(rt, rt.StandardOutput);
  rt.Platform->RestoreHandlers();
  if (failureLine != nullptr) {
    // Unbuffered, one character at a time, so that as much as possible of it gets out.
    for (const char* p = failureLine; *p != '\0'; ++p) {
      size_t written = 0;
      rt.Platform->Write(Host::StandardOutputHandle, p, 1, written);
    }
  }
  rt.Platform->Exit(status & 0xFF);
  std::abort();  // a host's Exit never comes back
}

void PutHex(char* out, uint16_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4)) out[i] = Digits[value & 15];
}

}  // namespace

void DiscardAtStop(Runtime& rt, Replacement& file) {
  for (Replacement*& slot : rt.DiscardAtStop) {
    if (slot == nullptr) {
      slot = &file;
      return;
    }
  }
}

void KeepAtStop(Runtime& rt, Replacement& file) {
  for (Replacement*& slot : rt.DiscardAtStop)
    if (slot == &file) slot = nullptr;
}

void StopProgram(Runtime& rt, int status) {
  if (status == StatusDone) StopAfterWholeRun(rt, status);
  StopSequence(rt, status, nullptr);
}

void StopAfterWholeRun(Runtime& rt, int status) {
  if (rt.StandardOutput.Mode == FileMode::Writing) {
    CloseFile(rt, rt.StandardOutput);
    if (rt.PendingResult != 0)
      StopOnFailure(rt, rt.PendingResult, LocationOf(CheckSite::ConsoleLastText));
  }
  StopSequence(rt, status, nullptr);
}

void StopOnFailure(Runtime& rt, uint16_t number, FailureLocation location) {
  // "Runtime error NNN at SSSS:OOOO." and CR LF; the number has exactly three digits.
  char line[] = "Runtime error 000 at 0000:0000.\r\n";
  uint16_t n = number % 1000;
  line[14] = static_cast<char>('0' + n / 100);
  line[15] = static_cast<char>('0' + n / 10 % 10);
  line[16] = static_cast<char>('0' + n % 10);
  PutHex(line + 21, location.Segment);
  PutHex(line + 26, location.Offset);
  StopSequence(rt, number, line);
}
