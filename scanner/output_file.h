// One output file of a run: refused when it is one of the files the run read or the console's
// file, or over a file of another kind, decided on the very file there; and whole or untouched
// however the run ends. An output that is an ordinary file (or a name with no file yet) is
// written as a new file beside it, made durable, and put in its place only once complete, with
// the old file's permissions; one that is a FIFO, a device or a pipe is written to directly.
#pragma once

#include <cstddef>

#include "scanner/outputs.h"

// How much of a file's start tells its kind.
inline constexpr size_t KindLookedAt = 65536;

// Opens Output (by its name) ready to be written from its start; or stops the run with the
// refusal line, or with "Could not open NAME", and "Program Aborted". FinishOutput puts it in
// place once its bytes are all written, and closes it.
void OpenOutput(RunState& run, Output& output);
void FinishOutput(RunState& run, Output& output);
// Closes an output that the run leaves unfinished: a stop then removes its new file.
void CloseUnfinished(RunState& run, Output& output);
