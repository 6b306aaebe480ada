// Reading what strace writes about the tool: its system calls in order, each with the number
// that strace's when= counts, and the point where the tool's own code (main) takes over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TracedCall {
  std::string Name;
  std::string Args;    // the text between the parentheses
  std::string Result;  // the text after " = ": "3", "-1 ENOENT (No such file...)", "?"
  std::string Line;    // the whole line, for messages
  // 1 for the first call of this name in the process: the count of strace's when=.
  unsigned Occurrence = 0;
};

// The calls of a trace written with -f, where each line starts with the process id. Signal,
// exit and stack-frame lines are left out.
std::vector<TracedCall> ParseTrace(std::string_view text);

// How many calls a trace written with -k (stack traces) shows before the first one whose
// stack passes through main; nothing when no call's stack does (no symbols, or no -k).
std::optional<size_t> CallsBeforeMain(std::string_view text);

// The process id that leads the first line of a trace written with -f, or 0.
int TracedProcess(std::string_view text);

// The first argument when it is a descriptor number, else -1 (AT_FDCWD, a pointer, ...).
int DescriptorArgument(const TracedCall& call);
// The number the call returned, or nothing for "?".
std::optional<long long> ReturnValue(const TracedCall& call);
// The first quoted string of the arguments (the path of an openat), escapes left as written.
std::string QuotedArgument(const TracedCall& call);
