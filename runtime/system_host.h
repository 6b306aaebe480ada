// The host layer of the system the tool was built for: POSIX or Windows.
#pragma once

#include <span>

#include "runtime/host.h"

// The real host; one per process, since it owns the process's break handling.
Host& SystemHost();

// The command line's arguments, without the program's name, as the host's file services take
// names (on Windows in the OEM code page, converted from the wide command line whole).
std::span<const char* const> CommandArguments(int argc, char** argv);

// The value of an environment variable as the file services take names, or nullptr when it
// is not set.
const char* EnvironmentName(const char* variable);
