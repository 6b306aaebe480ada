// The fault runs of a scenario, taken from its clean trace: every call after start-up failed
// with each error it can return, a keyboard break at each read and write, and what the tool
// has to make of each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/syscall_trace.h"

enum class Fault {
  Error,              // the call fails with Error
  Break,              // SIGINT arrives as the call starts; the call itself goes through
  InterruptingBreak,  // SIGINT arrives and the call comes back with EINTR, as a waiting one does
};

// What a fault run has to show beyond the checks that hold for every run.
struct Expectation {
  bool Unchanged = false;     // exit 0 with the clean run's console and report
  bool Break = false;         // exit 255 and no failure line
  int Failure = 0;            // when not 0: this failure line and exit status
  bool NoReport = false;      // the report is not written
  bool ConsoleMayGo = false;  // the fault is in the console itself, which may then print nothing
};

struct InjectionPoint {
  TracedCall Call;
  Fault How = Fault::Error;
  std::string Error;  // the injected error; EINTR for an interrupting break, empty for a break
  Expectation Expect;
};

// Which calls after start-up get faults.
enum class CallChoice {
  All,
  // The calls on the descriptor of the *.PRG search, and the one before and after each: in
  // a large directory the calls in between are the same few for every source.
  AroundDirectorySearch,
};

// Where the tool's own calls end: a build for coverage writes its counters (*.gcda) at the
// exit, and those calls are the build's, not the tool's. The size of Calls when there are none.
size_t EndOfToolCalls(const std::vector<TracedCall>& calls);

// The fault runs for the calls from Startup up to End of Calls (a whole clean trace).
std::vector<InjectionPoint> InjectionPoints(const std::vector<TracedCall>& calls, size_t startup,
                                            size_t end, CallChoice choice);

// The fault alone: the error, "SIGINT", or "SIGINT+EINTR".
std::string FaultName(const InjectionPoint& point);
// "read #21 [read(4, ...) = 25] failing with EAGAIN", for messages.
std::string Describe(const InjectionPoint& point);
