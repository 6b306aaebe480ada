// The run driver: takes the sources' names in turn (from the command line's arguments and the
// lists among them, or the *.PRG search of the current directory), reads every line of each,
// has the declarations kept and the report written, and ends the run.
#pragma once

#include <span>

#include "runtime/host.h"
#include "scanner/run_state.h"

// Runs the whole job over the command-line arguments (without the program's name). Every path
// ends through StopProgram or StopOnFailure.
[[noreturn]] void RunDriver(RunState& run, Host& host, std::span<const char* const> arguments);

// Closes the open files and prints the two totals.
void FinishRun(RunState& run);
