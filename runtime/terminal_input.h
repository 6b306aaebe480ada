// Typed input as the tool reads it on a terminal: what the DOS console handed a program, made
// from what a terminal's line discipline delivers. There, Enter (and Ctrl-M) ends a line with
// LF, which the console delivered as CR LF; Ctrl-D gives a read of nothing, where a typed
// Ctrl-Z ended the input.
#pragma once

#include <cstddef>

inline constexpr char TypedEndOfInput = 26;  // Ctrl-Z

// How many bytes to ask a terminal for when the caller has room for Size: in its normal mode
// one byte is kept free for the CR that goes before the line's LF.
size_t TerminalRequest(size_t size, bool lineMode);

// Turns the Got bytes that a read of a terminal delivered into Buffer (room for Size) into the
// console's bytes and returns their count: in line mode each LF becomes CR LF; in either mode a
// read of nothing becomes one Ctrl-Z. A CR that reaches the tool (a terminal in raw mode) stays.
size_t ConsoleBytes(char* buffer, size_t got, size_t size, bool lineMode);
