// The cross-reference report: named after the first source with the extension FUN, written in
// one go after the last source, one fixed-column line per entry in name order (code page 437's
// letters folded), after a title and a line of one space.
#pragma once

#include "scanner/output_format.h"

extern const OutputFormat ReportFormat;
