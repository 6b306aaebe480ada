// The cross-reference report: named after the first source with the extension FUN, written in
// one go after the last source, one fixed-column line per entry in list order.
#pragma once

#include "scanner/run_state.h"

// Names the report after the first source (or as TOLVARN_REPORT says); called right after
// that source is opened.
void FixReportName(RunState& run);

// Creates the report and writes it whole, leaving it open for FinishRun. A report file that is
// one of the files the run read (its sources and lists), or the file of the console, is
// refused.
void WriteReport(RunState& run);
