// The run driver: the run's plain loop. It takes the first source's name, prints the banner and
// the capacity line, then opens, reads and closes each source the feed hands it, in turn,
// keeping every declaration; then it has the report written, prints the totals and ends the
// run. Which sources are read ahead on other threads is the feed's business (source_feed.h).
#pragma once

#include <span>

#include "runtime/host.h"
#include "scanner/run_state.h"

// Runs the whole job over the command-line arguments (without the program's name). Every path
// ends through StopProgram or StopOnFailure.
[[noreturn]] void RunDriver(RunState& run, Host& host, std::span<const char* const> arguments);

// Closes the open files and prints the two totals.
void FinishRun(RunState& run);
