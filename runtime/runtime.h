// The runtime services of one run: the host they reach the system through, the standard
// streams, the one pending failure number, and the two ways a run ends.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/check_sites.h"
#include "runtime/host.h"
#include "runtime/text_file.h"

struct Runtime {
  Host* Platform = nullptr;
  uint16_t PendingResult = 0;  // 0: no failure pending
  bool Stopping = false;       // the stop sequence has begun
  // False for the runtime of a thread that reads ahead for the driver: the driver alone
  // notices a break and ends the run.
  bool NoticesBreak = true;
  // A file has read the process's standard input: its start, where a byte-order mark may
  // stand, lies behind it.
  bool StandardInputBegun = false;
  // Called first when the run stops, to end what the run has started beside it.
  void (*BeforeStop)(void* context) = nullptr;
  void* BeforeStopContext = nullptr;
  // The outputs' replacements being written: a stop before one is put in place removes it, and
  // leaves the old file as it was.
  static constexpr int MaxReplacements = 4;
  Replacement* DiscardAtStop[MaxReplacements] = {};
  TextFile StandardInput;
  TextFile StandardOutput;
};

// The common case of ReadLine, inline: the whole line, shorter than Capacity, and its line end
// are in the buffer already (for a CR, the character after it too, which tells whether an LF
// belongs to it). False when the general reader must do it.
inline bool ReadWholeLineInBuffer(const Runtime& rt, TextFile& file, char* dest, size_t capacity,
                                  size_t& length) {
  if (rt.PendingResult != 0 || file.Mode != FileMode::Reading) return false;
  const unsigned char* p = file.Buffer + file.Position;
  const size_t available = file.End - file.Position;
  const size_t want = available < capacity ? available : capacity;
  const size_t n = FindLineEnd(p, want);
  if (n == want) return false;
  size_t ends = 1;
  if (p[n] == CarriageReturn) {
    // Looking for the LF past the end would be a read.
    if (n + 1 >= available) return false;
    ends += p[n + 1] == LineFeed;
  }
  std::memcpy(dest, p, n);
  length = n;
  file.Position += static_cast<uint32_t>(n + ends);
  return true;
}

template <int N>
void ReadLine(Runtime& rt, TextFile& file, BoundedString<N>& dest) {
  size_t length = 0;
  if (!ReadWholeLineInBuffer(rt, file, dest.Chars, N, length))
    length = ReadLineInto(rt, file, dest.Chars, N);
  dest.Length = static_cast<typename BoundedString<N>::LengthType>(length);
}

// Exit statuses of the stops the tool makes itself.
inline constexpr int StatusDone = 0;
inline constexpr int StatusRefused = 1;  // stopped after one of the tool's own messages
inline constexpr int StatusBreak = 255;  // keyboard break (SIGTERM: 143, SIGHUP: 129)

// Installs the host's handlers and binds the standard streams.
void StartRuntime(Runtime& rt, Host& host);

// Returns the pending failure number and clears it.
uint16_t TakeResult(Runtime& rt);
// Records the failure of a call outside the text files (the directory search), to be checked
// like theirs.
inline void RecordFailure(Runtime& rt, FailureNumber failure) {
  if (rt.PendingResult == 0) rt.PendingResult = failure;
}
// Ends the run with the status of a keyboard break when one has come; the text-file services
// look after every transfer, other callers after their own calls that may wait.
void NoticeBreak(Runtime& rt);


// A replacement that a stop removes, until it is put in place (or discarded) and let go.
void DiscardAtStop(Runtime& rt, Replacement& file);
void KeepAtStop(Runtime& rt, Replacement& file);

// Ends the run with Status, without a message.
[[noreturn]] void StopProgram(Runtime& rt, int status);
// Ends a run that did its whole job, with Status (0, or 1 for one that went on past sources it
// could not open): the console's last text is written out first, and a failure there is the
// run's failure, with its failure line.
[[noreturn]] void StopAfterWholeRun(Runtime& rt, int status);
// Ends the run with Number as exit status, after the line "Runtime error NNN at SSSS:OOOO.".
[[noreturn]] void StopOnFailure(Runtime& rt, uint16_t number, FailureLocation location);

// Ends the run with the failure line when a failure is pending, at the location of Site.
inline void CheckResult(Runtime& rt, CheckSite site) {
  if (rt.PendingResult != 0) [[unlikely]]
    StopOnFailure(rt, rt.PendingResult, LocationOf(site));
}
