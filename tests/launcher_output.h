// What Wine writes on the standard error beside the tool it runs: its debug channels' lines
// and its loader's and server's messages, told apart from the tool's own output there, and
// the runs through the launcher kept for the report of a failed test. A run that Wine ended
// before the tool started (exit status 1, an empty console) shows only there why it failed.
#pragma once

#include <string>
#include <string_view>

struct LauncherSplit {
  std::string Tool;      // the lines Wine did not write, byte for byte in their order
  std::string Launcher;  // Wine's own lines, in their order
};

// Whether Line (without its line end) is one that Wine writes itself: "0024:err:virtual:..."
// (a thread id, a process id or a time stamp before the class of a debug channel, or none
// before the first thread exists), "wine: ...", "wine client error...", "wineserver: ...".
bool IsWineLine(std::string_view line);
LauncherSplit SplitLauncherLines(std::string_view err);

// Keeps the account of a finished run through the launcher for the current test: Summary (its
// command, exit status or signal, time taken) and the lines Wine wrote. At each failure of the
// test the runs kept since the one before are printed below it; a new test starts with none.
void NoteLauncherRun(std::string_view summary, std::string_view wineLines);
