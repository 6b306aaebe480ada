#include "runtime/posix_break.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <iterator>

namespace {

// Written by the signal handler and only read elsewhere: the signal that asked the run to stop.
volatile sig_atomic_t Arrived = 0;
// Set before the handler is installed and never changed while it may run.
int WakeRead = -1;
int WakeWrite = -1;

// A keyboard break, and the requests to stop that a terminal's hang-up and a kill send: each
// ends the run in order, through its stop sequence, so that no output is left half-written.
constexpr int Stops[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction Saved[3] {};
bool Installed = false;

extern "C" void OnBreakSignal(int signal) {
  const int saved = errno;
  if (Arrived == 0) Arrived = signal;
  if (WakeWrite >= 0) {
    // A full pipe already holds a wake-up: nothing is lost when this write is refused.
    ssize_t ignored = ::write(WakeWrite, "!", 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void CatchBreak() {
  if (Installed) return;
  struct sigaction onBreak {};
  onBreak.sa_handler = OnBreakSignal;
  sigemptyset(&onBreak.sa_mask);
  onBreak.sa_flags = 0;  // no SA_RESTART: a read or open waiting on its peer must come back
  for (size_t i = 0; i < std::size(Stops); ++i)
    if (::sigaction(Stops[i], &onBreak, &Saved[i]) == 0) Installed = true;
}

void InstallBreakHandler() {
  int fds[2];
  if (WakeRead < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    WakeRead = fds[0];
    WakeWrite = fds[1];
  }
  CatchBreak();
}

void RestoreBreakHandler() {
  if (!Installed) return;
  for (size_t i = 0; i < std::size(Stops); ++i) ::sigaction(Stops[i], &Saved[i], nullptr);
  Installed = false;
}

bool BreakArrived() { return Arrived != 0; }

int BreakStatus() {
  // A keyboard break exits with 255, as it always has; a request to stop from outside with
  // the status a shell gives a process that its signal ended, 128 and the signal's number.
  return Arrived == SIGINT || Arrived == 0 ? 255 : 128 + Arrived;
}

bool WaitUntilReady(int fd, short events) {
  for (;;) {
    if (Arrived != 0) return false;
    pollfd watched[2] = {{fd, events, 0}, {WakeRead, POLLIN, 0}};
    int ready = ::poll(watched, WakeRead >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;  // the flag says whether it was the break
      return true;
    }
    if (WakeRead >= 0 && watched[1].revents != 0) return false;
    // Readiness, the peer's end (POLLHUP) and a descriptor's error all let the transfer answer.
    if (watched[0].revents != 0) return true;
  }
}
