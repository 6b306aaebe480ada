// The run's one output file, the report or the tags file: refused when it is one of the files
// the run read or the console's file, or over a file of another kind, decided on the very file
// there; and whole or untouched however the run ends. An output that is an ordinary file (or a
// name with no file yet) is written as a new file beside it, made durable, and put in its place
// only once complete, with the old file's permissions; one that is a FIFO, a device or a pipe
// is written to directly.
#pragma once

#include <cstddef>
#include <string_view>

#include "scanner/run_state.h"

struct OutputKind {
  std::string_view Label;  // how the refusal line names it: "Report file "
  // Whether a file that begins with Start (the whole file when Whole) is one of this kind,
  // which the output may replace; nullptr: any file may be replaced.
  bool (*IsOfKind)(std::string_view start, bool whole) = nullptr;
  std::string_view NotOfKind;  // the refusal line's end for a file of another kind
  // How much of a file's start tells its kind.
  static constexpr size_t LookedAt = 65536;
};

// Opens Name as run.ReportFile, ready to be written from its start; or stops the run with the
// refusal line, or with "Could not open NAME", and "Program Aborted". FinishOutput puts it in
// place once its bytes are all written, and closes it.
void OpenOutput(RunState& run, std::string_view name, const OutputKind& kind);
void FinishOutput(RunState& run);
