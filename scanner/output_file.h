// The run's one output file, the report or the tags file: refused when it is one of the files
// the run read or the console's file, decided on the very file opened, and emptied only once it
// is known to be none of them, so that a refused file keeps every byte. A tags file is refused
// too over an existing file that is no tags file, as ctags does.
#pragma once

#include <string_view>

#include "scanner/run_state.h"

struct OutputKind {
  std::string_view Label;  // how the refusal line names it: "Report file "
  bool Tags = false;
};
inline constexpr OutputKind ReportOutput{"Report file ", false};
inline constexpr OutputKind TagsOutput{"Tags file ", true};

// Opens Name as run.ReportFile, ready to be written from its start; or stops the run with the
// refusal line, or with "Could not open NAME", and "Program Aborted". FinishOutput ends it
// where its new bytes end, once they are all written.
void OpenOutput(RunState& run, std::string_view name, const OutputKind& kind);
void FinishOutput(RunState& run);
