// The host layer of the system the tool was built for: POSIX or Windows.
#pragma once

#include "runtime/host.h"

// The real host; one per process, since it owns the process's break handling.
Host& SystemHost();

// The first command-line argument as the host's file services take names, or nullptr when
// there is none.
const char* FirstArgument(int argc, char** argv);
