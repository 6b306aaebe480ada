// The host layer of the system the tool was built for: POSIX or Windows.
#pragma once

#include <span>

#include "runtime/host.h"

// The real host; one per process, since it owns the process's break handling.
Host& SystemHost();

// Catches the keyboard break before anything else of the process runs, so that a break at its
// very start ends the run in order (status 255) instead of killing it; the run notices it at
// its first look.
void CatchBreakFromTheStart();

// The command line's arguments, without the program's name, as the host's file services take
// names (on Windows in the OEM code page, converted from the wide command line whole).
std::span<const char* const> CommandArguments(int argc, char** argv);

// The value of an environment variable as the file services take names, or nullptr when it
// is not set.
const char* EnvironmentName(const char* variable);
