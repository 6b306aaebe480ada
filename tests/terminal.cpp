/*
 * Makes a pseudo-terminal pair and drives it from the master side, as a keyboard and screen would.
 * The line settings go on before the pair is returned, so a program given the slave starts with
 * them. A pair from OpenTerminal stays open until CloseTerminal.
 */
#include "tests/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

Terminal OpenTerminal(bool raw) {
  Terminal terminal;
  // O_NOCTTY keeps the terminal from becoming the test process's controlling one; O_CLOEXEC closes
  // this descriptor in programs it executes.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    if (master >= 0) ::close(master);
    return terminal;
  }
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios mode;
  if (slave < 0 || ::tcgetattr(slave, &mode) != 0) {
    ADD_FAILURE() << "the pseudo-terminal cannot be opened";
    ::close(master);
    if (slave >= 0) ::close(slave);
    return terminal;
  }
  if (raw) {
    ::cfmakeraw(&mode);
  } else {
    // What a person's terminal has: whole lines, Enter (CR) delivered as LF, Ctrl-D the end.
    mode.c_lflag |= ICANON | ECHO;
    mode.c_iflag |= ICRNL;
    mode.c_cc[VEOF] = 4;
  }
  if (::tcsetattr(slave, TCSANOW, &mode) != 0) ADD_FAILURE() << "tcsetattr";
  terminal.Master = master;
  terminal.Slave = slave;
  return terminal;
}

void CloseTerminal(Terminal& terminal) {
  if (terminal.Slave >= 0) ::close(terminal.Slave);
  if (terminal.Master >= 0) ::close(terminal.Master);
  // Back to -1, so a second call closes nothing.
  terminal = Terminal{};
}

bool Type(const Terminal& terminal, const std::string& text) {
  // A short write counts as failure too.
  return ::write(terminal.Master, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Text already in Shown ends the wait at once. While the caller's own Slave is open there is no
// hang-up, so Text or Until must end it.
void ReadScreen(int master, std::string& shown, std::chrono::steady_clock::time_point until,
                const char* text) {
  using Clock = std::chrono::steady_clock;
  while ((text == nullptr || shown.find(text) == std::string::npos) && Clock::now() < until) {
    pollfd fd{master, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // The cast drops fractions: with 0.4 ms left it gives 0, and the added 1 makes poll sleep
    // instead of spin.
    if (::poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return;  // EIO: the last user of the terminal has closed it
    }
  }
}
