// The keyboard break on a POSIX host, and the requests to stop from outside. SIGINT (and SIGTERM
// and SIGHUP, which end the run the same way) only sets a flag and writes a byte into a pipe of
// the host's own; every wait for a descriptor watches that pipe as well, so that a break ends
// the wait at once however shortly before it the signal landed.
#pragma once

// Installs the handler of the three signals (without SA_RESTART, so that a blocking call comes
// back), once; a break from then on is noticed, not a death by the signal.
void CatchBreak();
// The same, and the wake-up pipe. Without the pipe (no descriptors left) a wait can only be
// cut short by the interrupted call itself.
void InstallBreakHandler();
// Puts back the handlers that were there before.
void RestoreBreakHandler();
// Whether a break has arrived since start-up, and the exit status of the stop it asks for: 255
// for a keyboard break, 143 for SIGTERM, 129 for SIGHUP.
bool BreakArrived();
int BreakStatus();
// Waits until Fd is ready for Events (POLLIN or POLLOUT) or a break arrives; false on a break.
// A wait that the system cannot make answers true: the transfer then waits in its own call.
bool WaitUntilReady(int fd, short events);
