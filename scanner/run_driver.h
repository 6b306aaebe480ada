// The run driver: chooses the sources from the command line (a list file "@NAME", one named
// file, or every *.PRG file of the current directory), reads every line of each, has the
// declarations kept and the report written, and ends the run.
#pragma once

#include "runtime/host.h"
#include "scanner/run_state.h"

// Runs the whole job. Argument is the first command-line argument, or nullptr when there is
// none. Every path ends through StopProgram or StopOnFailure.
[[noreturn]] void RunDriver(RunState& run, Host& host, const char* argument);

// Closes the open files and prints the two totals.
void FinishRun(RunState& run);
