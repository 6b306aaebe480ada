#include "runtime/posix_break.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Written by the signal handler and only read elsewhere.
volatile sig_atomic_t Arrived = 0;
// Set before the handler is installed and never changed while it may run.
int WakeRead = -1;
int WakeWrite = -1;

struct sigaction Saved {};
bool Installed = false;

extern "C" void OnBreakSignal(int) {
  const int saved = errno;
  Arrived = 1;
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
  if (::sigaction(SIGINT, &onBreak, &Saved) == 0) Installed = true;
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
  ::sigaction(SIGINT, &Saved, nullptr);
  Installed = false;
}

bool BreakArrived() { return Arrived != 0; }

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
