#include "runtime/terminal_input.h"

size_t TerminalRequest(size_t size, bool lineMode) { return lineMode && size > 1 ? size - 1 : size; }

size_t ConsoleBytes(char* buffer, size_t got, size_t size, bool lineMode) {
  if (got == 0) {
    if (size == 0) return 0;
    buffer[0] = TypedEndOfInput;
    return 1;
  }
  if (!lineMode) return got;
  size_t feeds = 0;
  for (size_t i = 0; i < got; ++i) feeds += buffer[i] == '\n';
  // A terminal in line mode delivers at most one line, its LF last, into a request that left
  // room for the CR. Anything else is passed on as it came rather than cut.
  if (feeds == 0 || got + feeds > size) return got;
  size_t to = got + feeds;
  for (size_t from = got; from-- > 0;) {
    buffer[--to] = buffer[from];
    if (buffer[from] == '\n') buffer[--to] = '\r';
  }
  return got + feeds;
}
