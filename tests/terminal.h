// A pseudo-terminal for the end-to-end tests: the tool reads what a person types at it, with
// the line discipline of a real terminal in between.
#pragma once

#include <chrono>
#include <string>

struct Terminal {
  int Master = -1;  // the keyboard and the screen
  int Slave = -1;   // what the tool gets as its standard input or output
};

// A new terminal in its normal (line) mode, or in raw mode where every byte typed reaches the
// reader unchanged. Failures are test failures; Master is -1 then.
Terminal OpenTerminal(bool raw);
void CloseTerminal(Terminal& terminal);

// Types Text at the keyboard.
bool Type(const Terminal& terminal, const std::string& text);

// Appends what the terminal shows to Shown until it holds Text (when given), the last user of
// the other side has closed it, or Until.
void ReadScreen(int master, std::string& shown, std::chrono::steady_clock::time_point until,
                const char* text = nullptr);
