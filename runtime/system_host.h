// The host layer of the system the tool was built for: POSIX or Windows.
#pragma once

#include "runtime/host.h"

// The real host; one per process, since it owns the process's break handling.
Host& SystemHost();
