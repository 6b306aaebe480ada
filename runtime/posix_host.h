// The host layer on a POSIX system: file services, the directory search, memory figures and
// the keyboard break, with the system's errors turned into the tool's failure numbers.
#pragma once

#include "runtime/host.h"
#include "runtime/name_match.h"

// Failure numbers for the errno of a failed open, read and write (or close).
FailureNumber OpenFailureNumber(int error);
FailureNumber ReadFailureNumber(int error);
FailureNumber WriteFailureNumber(int error);

// The real host; one per process, since it owns the process's signal handling.
Host& PosixHost();
