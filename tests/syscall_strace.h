// The strace command lines the fault runs start the tool through, and whether strace can
// trace a child on this machine at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/syscall_points.h"

// The strace the fault runs go through.
struct Strace {
  std::string Path;
  // --seccomp-bpf works: only the traced call stops the tool, which makes a fault run as
  // fast as a plain one. Without it every call stops.
  bool Filter = false;
};

// The strace that can trace the tool under test here, with what it supports; empty Path, and
// Why said, when the tool cannot be traced (no strace, ptrace refused, a sanitized or Windows
// build, a launcher in between). From then on the tool runs on one thread (TOLVARN_WORKERS).
Strace UsableStrace(std::string& why);

// Whether the tool under test is a 32-bit program, whose calls strace traces but whose stacks
// it cannot take (strace -k).
bool ToolIs32Bit();

// The absolute path of strace on the PATH, or empty.
std::string FindStrace();
// Empty when strace with Options traces a child here, silently; else what went wrong.
std::string StraceRefusal(const std::string& strace, const std::vector<std::string>& options);

// Each call with its stack trace, on the standard output, where the first call from main can
// be watched for as the run goes.
std::vector<std::string> StackTraceCommand(const Strace& strace);
// The whole trace into TraceFile.
std::vector<std::string> TraceCommand(const Strace& strace, const std::string& traceFile);
// The fault of Point, and a trace of the call it is in alone into TraceFile.
std::vector<std::string> FaultCommand(const Strace& strace, const InjectionPoint& point,
                                      const std::string& traceFile);
// Whether the trace of a fault run shows the fault made, so that a run that missed its point
// is not taken for one that coped with the fault.
bool ShowsFault(const InjectionPoint& point, std::string_view trace);
