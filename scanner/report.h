// The cross-reference report: named after the first source with the extension FUN, written in
// one go after the last source, one fixed-column line per entry in list order.
#pragma once

#include "scanner/run_state.h"

// Names the report after the first source; called right after that source is opened.
void FixReportName(RunState& run);

// Remembers that the run reads the file of Identity, in case it is the report's file.
void NoteInput(RunState& run, const FileIdentity& input);
// The same for the list that the names are read from now, when one is open.
void NoteList(RunState& run);

// Creates the report and writes it whole, leaving it open for FinishRun. A report file that is
// one of the run's own inputs is refused.
void WriteReport(RunState& run);
